#include "StressSupport.h"

#ifdef _WIN32
#include <windows.h>
#include <winternl.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "support/RegistryTrees.h"

namespace tdx::test {
namespace {

// One entry of the system's handle table (SystemHandleInformation).
struct HandleEntry {
  ULONG ownerPid;
  BYTE objectType;
  BYTE flags;
  USHORT value;
  PVOID object;
  ULONG access;
};

constexpr ULONG kSystemHandleInformation = 16;

long CountFromHandleTable() {
  std::vector<unsigned char> buffer(1 << 20);
  for (;;) {
    ULONG needed = 0;
    const NTSTATUS status =
        NtQuerySystemInformation(static_cast<SYSTEM_INFORMATION_CLASS>(kSystemHandleInformation),
                                 buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == static_cast<NTSTATUS>(0xC0000004L)) {  // STATUS_INFO_LENGTH_MISMATCH
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (status != 0) {
      throw std::runtime_error("cannot list the system's handles");
    }
    break;
  }
  ULONG count = 0;
  std::memcpy(&count, buffer.data(), sizeof(count));
  const auto* entries = reinterpret_cast<const HandleEntry*>(buffer.data() + sizeof(void*));
  long mine = 0;
  for (ULONG i = 0; i < count; ++i) {
    if (entries[i].ownerPid == GetCurrentProcessId()) {
      ++mine;
    }
  }
  return mine;
}

}  // namespace

long ProcessHandleCount() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) != FALSE && count != 0) {
    return static_cast<long>(count);
  }
  return CountFromHandleTable();
}

std::size_t AnsiPathLimit() {
  // Keys of ever shorter names under a short parent, each created under the parent's handle;
  // the first whose full path opens gives the limit.
  const std::string parent = "Software\\TDXPathProbe";
  HKEY base = CreateWithValue(HKEY_CURRENT_USER, parent.c_str());
  std::size_t limit = 0;
  for (std::size_t length = 255; length > 0 && limit == 0; --length) {
    const std::string name(length, 'p');
    RegCloseKey(CreateWithValue(base, name.c_str()));
    std::string path = parent;
    path += '\\';
    path += name;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      limit = path.size();
    }
  }
  RegCloseKey(base);
  Check(RegDeleteTreeA(HKEY_CURRENT_USER, parent.c_str()), "RegDeleteTreeA");
  return limit;
}

}  // namespace tdx::test
#endif
