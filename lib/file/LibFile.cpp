#include "file/LibFile.h"

#include <shlobj.h>

#include <array>
#include <optional>
#include <string_view>
#include <utility>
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

// The last error of a failed call, never 0: a failure must not read as success.
DWORD FailureStatus() {
  const DWORD status = ::GetLastError();
  return status != ERROR_SUCCESS ? status : ERROR_GEN_FAILURE;
}

bool IsNotFound(DWORD status) {
  return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

bool SameCharacter(wchar_t a, wchar_t b) {
  return ::CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
}

// "*" and "?" over the whole name; on a mismatch after a "*", that "*" takes one more character.
bool GlobMatches(std::wstring_view pattern, std::wstring_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::wstring_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      starName = n;
    } else if (p < pattern.size() && (pattern[p] == L'?' || SameCharacter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') {
    ++p;
  }
  return p == pattern.size();
}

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

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() &&
         ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Where the object that the handle holds lies, links resolved, without the verbatim prefix.
std::optional<std::wstring> FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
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

// The full path that a name gives, its short components in their long form, without the final
// "\"; it follows no link, so it tells where the path says the object lies.
std::optional<std::wstring> LongFullPath(const std::wstring& path) {
  const DWORD fullLength = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (fullLength == 0) {
    return std::nullopt;
  }
  std::wstring full(fullLength, L'\0');
  const DWORD written = ::GetFullPathNameW(path.c_str(), fullLength, full.data(), nullptr);
  if (written == 0 || written >= fullLength) {
    return std::nullopt;
  }
  full.resize(written);
  const DWORD longLength = ::GetLongPathNameW(full.c_str(), nullptr, 0);
  if (longLength == 0) {
    return std::nullopt;
  }
  std::wstring longPath(longLength, L'\0');
  const DWORD longWritten = ::GetLongPathNameW(full.c_str(), longPath.data(), longLength);
  if (longWritten == 0 || longWritten >= longLength) {
    return std::nullopt;
  }
  longPath.resize(longWritten);
  return PlainPath(std::move(longPath));
}

// Opens the file at path as itself (a link, not its target, where the system allows), and
// deletes it through that handle only when the object the handle holds is a file whose final
// path is expected. Others cannot open it for deletion or renaming while it is held, so the
// object checked is the object deleted. ERROR_SUCCESS once deleted; otherwise why it stays.
DWORD DeleteInFolder(const std::string& path, const std::wstring& expected) {
  const UniqueFile file(::CreateFileA(
      path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) {
    return FailureStatus();
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file.get(), &info) == 0) {
    return FailureStatus();
  }
  if (IsDirectory(info.dwFileAttributes)) {
    return ERROR_DIRECTORY;
  }
  const std::optional<std::wstring> final = FinalPath(file.get());
  if (!final) {
    return FailureStatus();
  }
  if (!SamePath(*final, expected)) {
    return kLeadsElsewhere;
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                   sizeof disposition) == 0) {
    return FailureStatus();
  }
  return ERROR_SUCCESS;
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

bool NameMatches(std::wstring_view pattern, std::wstring_view name) {
  if (GlobMatches(pattern, name)) {
    return true;
  }
  // As the system's own listing has it: "a.*" matches "a", and "*.*" every name.
  return pattern.ends_with(L".*") && name.find(L'.') == std::wstring_view::npos &&
         GlobMatches(pattern.substr(0, pattern.size() - 2), name);
}

FileDeletion DeleteFiles(const std::wstring& pattern) {
  FileDeletion result;
  // A pattern that the code page cannot carry as it stands would name another folder once
  // converted (a best fit turns "Łdir" into "Ldir"): nothing is tried.
  const std::optional<std::string> ansiPattern = ToAnsiExact(pattern);
  if (!ansiPattern) {
    result.listStatus = ERROR_NO_UNICODE_TRANSLATION;
    return result;
  }
  const std::size_t cut = pattern.find_last_of(L"\\/") + 1;  // 0 without a separator
  const std::wstring folder = pattern.substr(0, cut);
  const std::wstring namePattern = pattern.substr(cut);

  // The folder is held open without delete sharing for the whole deletion, so that no other
  // process can rename, move or delete it meanwhile, and it must be itself: its final path is
  // the path it was named by.
  const std::string ansiFolder = folder.empty() ? std::string(".") : ansiPattern->substr(0, cut);
  const UniqueFile held(::CreateFileA(ansiFolder.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!held) {
    const DWORD status = FailureStatus();
    if (!IsNotFound(status)) {
      result.listStatus = status;
    }
    return result;
  }
  BY_HANDLE_FILE_INFORMATION folderInfo{};
  if (::GetFileInformationByHandle(held.get(), &folderInfo) == 0) {
    result.listStatus = FailureStatus();
    return result;
  }
  if (!IsDirectory(folderInfo.dwFileAttributes)) {
    return result;  // a file, not a folder: nothing lies in it
  }
  const std::optional<std::wstring> folderFinal = FinalPath(held.get());
  const std::optional<std::wstring> folderNamed =
      LongFullPath(folder.empty() ? std::wstring(L".") : folder);
  if (!folderFinal || !folderNamed) {
    result.listStatus = FailureStatus();
    return result;
  }
  if (!SamePath(*folderFinal, *folderNamed)) {
    result.listStatus = kLeadsElsewhere;
    return result;
  }

  // The folder is listed with the wide calls, which give each file's true name; the ANSI listing
  // gives the code page's best fit instead, and a name such as "..＼x" would come back as a
  // path ("..\x") leading out of the folder. The whole folder is listed and matched here against
  // the long names, since the system's own matching takes short names too ("*.txt" would match
  // "a.txtold" as A~1.TXT). The names are gathered first and the search closed before anything
  // is deleted, so that the deletions cannot disturb the listing.
  std::vector<std::wstring> names;
  {
    WIN32_FIND_DATAW data{};
    UniqueFind find(::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr, 0));
    if (!find) {
      const DWORD status = FailureStatus();
      if (!IsNotFound(status) && status != ERROR_NO_MORE_FILES) {
        result.listStatus = status;
      }
      return result;
    }
    do {
      if (!IsDirectory(data.dwFileAttributes) && NameMatches(namePattern, data.cFileName)) {
        names.emplace_back(data.cFileName);
      }
    } while (::FindNextFileW(find.get(), &data) != 0);
    if (const DWORD status = ::GetLastError(); status != ERROR_NO_MORE_FILES) {
      result.listStatus = status;
    }
  }

  // Only a plain name whose path converts exactly is opened, by the ANSI call, which then names
  // that very file in that very folder. Any other file stays and is reported.
  for (const std::wstring& name : names) {
    if (!IsPlainName(name)) {
      result.notDeleted.push_back({name, ERROR_INVALID_NAME});
      continue;
    }
    const std::optional<std::string> path = ToAnsiExact(folder + name);
    if (!path) {
      result.notDeleted.push_back({name, ERROR_NO_UNICODE_TRANSLATION});
    } else if (const DWORD status = DeleteInFolder(*path, *folderFinal + L"\\" + name);
               status != ERROR_SUCCESS) {
      result.notDeleted.push_back({name, status});
    }
  }
  return result;
}

}  // namespace tdx::file
