#include "StressSupport.h"

#ifdef _WIN32
#include <windows.h>
#include <winternl.h>

#include <cstring>
#include <stdexcept>
#include <vector>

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

void Check(LONG status, const char* what) {
  if (status != ERROR_SUCCESS) {
    throw std::runtime_error(std::string(what) + " failed: " + std::to_string(status));
  }
}

HKEY CreateWithValue(HKEY parent, const char* name) {
  HKEY key = nullptr;
  Check(RegCreateKeyExA(parent, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        "RegCreateKeyExA");
  static const char kData[] = "some setting";
  Check(
      RegSetValueExA(key, "Value", 0, REG_SZ, reinterpret_cast<const BYTE*>(kData), sizeof(kData)),
      "RegSetValueExA");
  return key;
}

}  // namespace

long ProcessHandleCount() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) != FALSE && count != 0) {
    return static_cast<long>(count);
  }
  return CountFromHandleTable();
}

void BuildBushyTree(const std::string& path, long keys) {
  std::vector<HKEY> parents(static_cast<std::size_t>(keys / 10 + 1), nullptr);
  parents[0] = CreateWithValue(HKEY_CURRENT_USER, path.c_str());
  for (long i = 1; i < keys; ++i) {
    const char name[] = {'k', static_cast<char>('0' + (i - 1) % 10), '\0'};
    HKEY key = CreateWithValue(parents[static_cast<std::size_t>((i - 1) / 10)], name);
    if (static_cast<std::size_t>(i) < parents.size()) {
      parents[static_cast<std::size_t>(i)] = key;
    } else {
      RegCloseKey(key);
    }
  }
  for (HKEY key : parents) {
    if (key != nullptr) {
      RegCloseKey(key);
    }
  }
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
