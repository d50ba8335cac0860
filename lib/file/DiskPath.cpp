// Paths as the disk spells them: where a handle's object lies, and where a name says it lies.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "file/LibFileInternal.h"
#include "handle/UniqueHandle.h"

namespace tdx::file {
namespace {

// A path without its verbatim prefix ("\\?\C:\x" is "C:\x", "\\?\UNC\s\x" is "\\s\x")
// and without a final "\", so that the final path and a named path compare as text.
std::wstring PlainPath(std::wstring path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) {
    path.erase(2, 6);
  } else if (path.starts_with(L"\\\\?\\")) {
    path.erase(0, 4);
  }
  if (!path.empty() && path.back() == L'\\') {
    path.pop_back();
  }
  return path;
}

// Characters that a lookup would take as wildcards.
constexpr const wchar_t* kWildcards = L"*?<>\"";

}  // namespace

std::size_t RootLength(const std::wstring& path) {
  if (path.size() >= 2 && path[1] == L':') {
    return 2;
  }
  if (path.starts_with(L"\\\\")) {
    const std::size_t share = path.find(L'\\', 2);
    if (share == std::wstring::npos) {
      return 0;
    }
    return std::min(path.find(L'\\', share + 1), path.size());
  }
  return 0;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  const std::size_t root = RootLength(a);
  return root != 0 && root == RootLength(b) && a.size() == b.size() &&
         ::CompareStringOrdinal(a.data(), static_cast<int>(root), b.data(), static_cast<int>(root),
                                TRUE) == CSTR_EQUAL &&
         a.compare(root, std::wstring::npos, b, root, std::wstring::npos) == 0;
}

std::optional<std::wstring> FinalPath(FileCalls& calls, HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        calls.GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return std::nullopt;
    }
    if (length < path.size()) {
      path.resize(length);
      return PlainPath(std::move(path));
    }
    path.resize(length);  // the size needed, its terminator included
  }
}

std::optional<std::wstring> DiskPath(FileCalls& calls, const std::wstring& path) {
  const DWORD fullLength = calls.GetFullPathNameW(path.c_str(), 0, nullptr);
  if (fullLength == 0) {
    return std::nullopt;
  }
  std::wstring full(fullLength, L'\0');
  const DWORD written = calls.GetFullPathNameW(path.c_str(), fullLength, full.data());
  if (written == 0 || written >= fullLength) {
    return std::nullopt;
  }
  full.resize(written);
  full = PlainPath(std::move(full));
  const std::size_t root = RootLength(full);
  if (root == 0) {
    ::SetLastError(ERROR_BAD_PATHNAME);
    return std::nullopt;
  }
  std::wstring disk = full.substr(0, root);
  for (std::size_t start = root; start < full.size();) {
    const std::size_t begin = start + 1;  // past the "\"
    const std::size_t end = std::min(full.find(L'\\', begin), full.size());
    const std::wstring name = full.substr(begin, end - begin);
    if (name.empty() || name.find_first_of(kWildcards) != std::wstring::npos) {
      ::SetLastError(ERROR_INVALID_NAME);
      return std::nullopt;
    }
    disk += L'\\';
    disk += name;
    WIN32_FIND_DATAW data{};
    const UniqueFind find(calls.FindFirstFileExW(disk.c_str(), &data));
    if (!find) {
      return std::nullopt;
    }
    disk.resize(disk.size() - name.size());
    disk += data.cFileName;
    start = end;
  }
  return disk;
}

}  // namespace tdx::file
