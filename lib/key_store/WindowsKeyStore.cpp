/*
 * Each method forwards to one registry call: it turns the store's integer handles into HKEY,
 * passes strings as NUL-terminated bytes, and hands the system's status back unchanged, so 0 stays
 * success. Results travel through DWORD locals, because DWORD and std::uint32_t are distinct types
 * whose pointers do not convert. The class adds no state of its own: an open key lives only in the
 * handle that the caller must give back to CloseKey.
 */
#include "key_store/WindowsKeyStore.h"

#include <windows.h>
#include <winternl.h>

#include <vector>

// winternl.h does not declare this ntdll export, so it is declared here by hand.
extern "C" NTSTATUS NTAPI NtDeleteKey(HANDLE key);

namespace tdx::reg {
namespace {

HKEY ToHkey(KeyHandle key) { return reinterpret_cast<HKEY>(key); }
KeyHandle FromHkey(HKEY key) { return reinterpret_cast<KeyHandle>(key); }

}  // namespace

Status WindowsKeyStore::OpenKeyEx(KeyHandle root, const std::string& path, std::uint32_t options,
                                  AccessMask access, KeyHandle& key) {
  // Starts as null so that a failed open reports key 0, the value that means no key is open.
  HKEY opened = nullptr;
  const LONG status = RegOpenKeyExA(ToHkey(root), path.c_str(), options, access, &opened);
  key = FromHkey(opened);
  return status;
}

Status WindowsKeyStore::CreateKeyEx(KeyHandle root, const std::string& path,
                                    const std::string& keyClass, std::uint32_t options,
                                    AccessMask access, KeyHandle& key, std::uint32_t& disposition) {
  HKEY created = nullptr;
  DWORD disp = 0;
  // The call takes the class as a writable char pointer, so it gets a terminated copy; an empty
  // class becomes "".
  std::vector<char> cls(keyClass.begin(), keyClass.end());
  cls.push_back('\0');
  const LONG status = RegCreateKeyExA(ToHkey(root), path.c_str(), 0, cls.data(), options, access,
                                      nullptr, &created, &disp);
  key = FromHkey(created);
  disposition = disp;
  return status;
}

Status WindowsKeyStore::CloseKey(KeyHandle key) noexcept { return RegCloseKey(ToHkey(key)); }

Status WindowsKeyStore::DeleteKey(KeyHandle parent, const std::string& name) {
  return RegDeleteKeyA(ToHkey(parent), name.c_str());
}

Status WindowsKeyStore::QueryInfoKey(KeyHandle key, KeyInfo& info) {
  char keyClass[] = "0";
  DWORD classLength = 0;
  DWORD count = 0;
  DWORD maxSubKeyLength = 0;
  DWORD maxClassLength = 0;
  DWORD values = 0;
  DWORD maxValueNameLength = 0;
  DWORD maxValueLength = 0;
  DWORD securityDescriptor = 0;
  FILETIME lastWrite{};
  const LONG status = RegQueryInfoKeyA(
      ToHkey(key), keyClass, &classLength, nullptr, &count, &maxSubKeyLength, &maxClassLength,
      &values, &maxValueNameLength, &maxValueLength, &securityDescriptor, &lastWrite);
  // Copied whatever the status is, so info means something only when 0 is returned.
  info.subKeys = count;
  info.values = values;
  info.longestValueName = maxValueNameLength;
  return status;
}

Status WindowsKeyStore::EnumKeyEx(KeyHandle key, std::uint32_t index, char* name,
                                  std::uint32_t& nameLength) {
  // On entry the length counts the room for the terminator; on success it comes back without it:
  // "abc" needs 4 and returns 3.
  DWORD length = nameLength;
  DWORD classLength = 0;
  FILETIME lastWrite{};
  const LONG status =
      RegEnumKeyExA(ToHkey(key), index, name, &length, nullptr, nullptr, &classLength, &lastWrite);
  nameLength = length;
  return status;
}

Status WindowsKeyStore::QueryValueEx(KeyHandle key, const std::string& valueName,
                                     std::uint32_t& type, unsigned char* data,
                                     std::uint32_t& count) {
  DWORD valueType = type;
  DWORD size = count;
  const LONG status =
      RegQueryValueExA(ToHkey(key), valueName.c_str(), nullptr, &valueType, data, &size);
  // Copied on failure too: with kErrorMoreData, count carries the size that the caller must
  // provide.
  type = valueType;
  count = size;
  return status;
}

Status WindowsKeyStore::SetValueEx(KeyHandle key, const std::string& valueName, std::uint32_t type,
                                   const unsigned char* data, std::uint32_t count) {
  return RegSetValueExA(ToHkey(key), valueName.c_str(), 0, type, data, count);
}

Status WindowsKeyStore::DeleteOpenKey(KeyHandle key) {
  // The native call returns an NTSTATUS, translated so that callers can compare it with the kError
  // codes: STATUS_ACCESS_DENIED becomes 5. The handle stays open and must still be closed.
  const NTSTATUS status = NtDeleteKey(reinterpret_cast<HANDLE>(key));
  return static_cast<Status>(RtlNtStatusToDosError(status));
}

}  // namespace tdx::reg
