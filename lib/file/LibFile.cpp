#include "file/LibFile.h"

#include <shlobj.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "handle/UniqueHandle.h"
#include "text/AnsiText.h"

namespace tdx::file {
namespace {

class Shell32Api final : public ShellFolderApi {
 public:
  HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path) override {
    return ::SHGetFolderPathA(owner, folder, token, flags, path);
  }
};

// Characters that make a name a path: one holding any of them is never joined to a folder.
constexpr const wchar_t* kPathCharacters = L"\\/:";

// Whether folder + name, as the ANSI call parses it, names this very file: not when the name
// holds a path character, nor when it ends in a dot or a blank, which the path parser strips
// (". " and ".." among them).
bool IsPlainName(const std::wstring& name) {
  return !name.empty() && name.find_first_of(kPathCharacters) == std::wstring::npos &&
         name.back() != L'.' && name.back() != L' ';
}

bool IsDirectory(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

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
  // A pattern that the code page cannot carry as it stands would name another folder once
  // converted (a best fit turns "Łdir" into "Ldir"): nothing is tried.
  if (!ToAnsiExact(pattern)) {
    result.listStatus = ERROR_NO_UNICODE_TRANSLATION;
    return result;
  }
  const std::wstring folder = pattern.substr(0, pattern.find_last_of(L"\\/") + 1);

  // The folder is listed with the wide calls, which give each file's true name; the ANSI listing
  // gives the code page's best fit instead, and a name such as "..＼x" would come back as a
  // path ("..\x") leading out of the folder. The names are gathered first and the search closed
  // before anything is deleted, so that the deletions cannot disturb the listing.
  std::vector<std::wstring> names;
  {
    WIN32_FIND_DATAW data{};
    UniqueFind find(::FindFirstFileW(pattern.c_str(), &data));
    if (!find) {
      const DWORD status = ::GetLastError();
      if (status != ERROR_FILE_NOT_FOUND && status != ERROR_PATH_NOT_FOUND &&
          status != ERROR_NO_MORE_FILES) {
        result.listStatus = status;
      }
      return result;
    }
    do {
      if (!IsDirectory(data.dwFileAttributes)) {
        names.emplace_back(data.cFileName);
      }
    } while (::FindNextFileW(find.get(), &data) != 0);
    if (const DWORD status = ::GetLastError(); status != ERROR_NO_MORE_FILES) {
      result.listStatus = status;
    }
  }

  // Only a plain name whose path converts exactly is handed to the ANSI deletion, which then
  // names that very file in that very folder. Any other file stays and is reported.
  for (const std::wstring& name : names) {
    if (!IsPlainName(name)) {
      result.notDeleted.push_back({name, ERROR_INVALID_NAME});
      continue;
    }
    const std::optional<std::string> path = ToAnsiExact(folder + name);
    if (!path) {
      result.notDeleted.push_back({name, ERROR_NO_UNICODE_TRANSLATION});
    } else if (::DeleteFileA(path->c_str()) == 0) {
      result.notDeleted.push_back({name, ::GetLastError()});
    }
  }
  return result;
}

}  // namespace tdx::file
