#include "file/LibFile.h"

#include <shlobj.h>

#include <array>
#include <string_view>
#include <vector>

#include "file/UniqueFind.h"
#include "text/AnsiText.h"

namespace tdx::file {
namespace {

class Shell32Api final : public ShellFolderApi {
 public:
  HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path) override {
    return ::SHGetFolderPathA(owner, folder, token, flags, path);
  }
};

bool IsDirectory(const WIN32_FIND_DATAA& data) {
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

ShellFolderApi& SystemShellFolderApi() {
  static Shell32Api api;
  return api;
}

std::wstring GetShellFolderPath(ShellFolderApi& api, int folderId, bool addBackslash) {
  std::array<char, kFolderPathSize> buffer{};  // all NUL, so the text always ends
  const HRESULT result =
      api.SHGetFolderPathA(nullptr, folderId, nullptr, SHGFP_TYPE_CURRENT, buffer.data());
  if (result != S_OK) {
    return {};
  }
  const std::string_view filled(buffer.data(), buffer.size());
  std::wstring path = FromAnsi(filled.substr(0, filled.find('\0')));
  if (addBackslash) {
    path += L'\\';
  }
  return path;
}

std::wstring GetShellFolderPath(int folderId, bool addBackslash) {
  return GetShellFolderPath(SystemShellFolderApi(), folderId, addBackslash);
}

FileDeletion DeleteFiles(const std::wstring& pattern) {
  FileDeletion result;
  const std::string ansiPattern = ToAnsi(pattern);
  const std::string folder = ansiPattern.substr(0, ansiPattern.find_last_of("\\/") + 1);

  // The names are gathered first and the search closed before anything is deleted, so that the
  // deletions cannot disturb the listing.
  std::vector<std::string> names;
  {
    WIN32_FIND_DATAA data{};
    UniqueFind find(::FindFirstFileA(ansiPattern.c_str(), &data));
    if (!find) {
      const DWORD status = ::GetLastError();
      if (status != ERROR_FILE_NOT_FOUND && status != ERROR_PATH_NOT_FOUND &&
          status != ERROR_NO_MORE_FILES) {
        result.listStatus = status;
      }
      return result;
    }
    do {
      if (!IsDirectory(data)) {
        names.emplace_back(data.cFileName);
      }
    } while (::FindNextFileA(find.get(), &data) != 0);
    if (const DWORD status = ::GetLastError(); status != ERROR_NO_MORE_FILES) {
      result.listStatus = status;
    }
  }

  for (const std::string& name : names) {
    if (::DeleteFileA((folder + name).c_str()) == 0) {
      result.notDeleted.push_back({FromAnsi(name), ::GetLastError()});
    }
  }
  return result;
}

}  // namespace tdx::file
