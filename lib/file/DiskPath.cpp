// Paths as the disk spells them: where a handle's object lies, and where a name says it lies.

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <optional>
#include <string>
#include <utility>

#include "file/FileDeletion.h"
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

// How name is spelt among the entries of parent, where the lookup found the entry found for it
// (a short name's, or one in another case): name itself where an entry bears it exactly; found
// where no other entry bears name in another case. Where several do and none exactly (twins
// where the file system tells case apart), the lookup took whichever it listed first, and none
// is chosen.
std::optional<std::wstring> OnlyEntry(FileCalls& calls, const std::wstring& parent,
                                      const std::wstring& name, std::wstring found) {
  WIN32_FIND_DATAW data{};
  const UniqueFind find(calls.FindFirstFileExW((parent + L"\\*").c_str(), &data));
  if (!find) {
    return std::nullopt;
  }
  int fits = 0;
  do {
    if (name == data.cFileName) {
      return name;
    }
    if (::CompareStringOrdinal(name.data(), static_cast<int>(name.size()), data.cFileName,
                               static_cast<int>(std::wcslen(data.cFileName)), TRUE) == CSTR_EQUAL) {
      ++fits;
    }
  } while (calls.FindNextFileW(find.get(), &data) != 0);
  if (::GetLastError() != ERROR_NO_MORE_FILES) {
    return std::nullopt;
  }
  if (fits > 1) {
    ::SetLastError(kNameAmbiguous);
    return std::nullopt;
  }
  return found;
}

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

std::optional<std::wstring> FullPath(FileCalls& calls, const std::wstring& path) {
  const DWORD length = calls.GetFullPathNameW(path.c_str(), 0, nullptr);
  if (length == 0) {
    return std::nullopt;
  }
  std::wstring full(length, L'\0');
  const DWORD written = calls.GetFullPathNameW(path.c_str(), length, full.data());
  if (written == 0 || written >= length) {
    if (written != 0) {
      ::SetLastError(ERROR_BAD_PATHNAME);  // the current folder changed between the calls
    }
    return std::nullopt;
  }
  full.resize(written);
  return full;
}

std::optional<std::wstring> DiskPath(FileCalls& calls, const std::wstring& path) {
  std::optional<std::wstring> resolved = FullPath(calls, path);
  if (!resolved) {
    return std::nullopt;
  }
  const std::wstring full = PlainPath(std::move(*resolved));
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
    if (name.empty() || HasWildcard(name)) {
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
    disk.resize(disk.size() - name.size() - 1);
    std::optional<std::wstring> spelt(data.cFileName);
    if (*spelt != name) {
      spelt = OnlyEntry(calls, disk, name, std::move(*spelt));
      if (!spelt) {
        return std::nullopt;
      }
    }
    disk += L'\\';
    disk += *spelt;
    start = end;
  }
  return disk;
}

}  // namespace tdx::file
