#include "file/LibFile.h"

#include <shlobj.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "file/FileCalls.h"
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

// The system's own file calls.
class Kernel32Calls final : public FileCalls {
 public:
  HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, DWORD flags) override {
    return ::CreateFileA(path, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
  }
  BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) override {
    return ::GetFileInformationByHandle(file, info);
  }
  DWORD GetFinalPathNameByHandleW(HANDLE file, LPWSTR path, DWORD size) override {
    return ::GetFinalPathNameByHandleW(file, path, size, 0);
  }
  DWORD GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer) override {
    return ::GetFullPathNameW(path, size, buffer, nullptr);
  }
  HANDLE FindFirstFileExW(LPCWSTR path, WIN32_FIND_DATAW* data) override {
    return ::FindFirstFileExW(path, FindExInfoBasic, data, FindExSearchNameMatch, nullptr, 0);
  }
  BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data) override {
    return ::FindNextFileW(find, data);
  }
  BOOL SetFileDisposition(HANDLE file, const FILE_DISPOSITION_INFO& disposition) override {
    FILE_DISPOSITION_INFO copy = disposition;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &copy, sizeof copy);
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

// The length of a plain path's root, "C:" or "\\server\share", whose case the file system does
// not keep; 0 for a path without one.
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

// Whether two plain paths, both as the disk spells them, are one path: the root in any case,
// every name below it exactly. Where the file system tells case apart (the host's under Wine, a
// Windows folder with case sensitivity on), a name in another case is another object.
bool SamePath(const std::wstring& a, const std::wstring& b) {
  const std::size_t root = RootLength(a);
  return root != 0 && root == RootLength(b) && a.size() == b.size() &&
         ::CompareStringOrdinal(a.data(), static_cast<int>(root), b.data(), static_cast<int>(root),
                                TRUE) == CSTR_EQUAL &&
         a.compare(root, std::wstring::npos, b, root, std::wstring::npos) == 0;
}

bool SameObject(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Where the object that the handle holds lies, links resolved, without the verbatim prefix.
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

// Characters that a lookup would take as wildcards.
constexpr const wchar_t* kWildcards = L"*?<>\"";

// The full path that a name gives, without the final "\", each name below the root as the disk
// spells it: a short name in its long form, one in another case as the disk holds it (where the
// system's lookup ignores case). Each name is looked up in its parent's listing, which gives the
// entry itself, not where a link leads, so the path tells where the name says the object lies.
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

// The folder that a deletion holds open: the path it was named by, what its handle holds and
// that handle's final path, checked to be the named path.
struct HeldFolder {
  std::string ansiPath;
  std::wstring path;  // "" or ending in a separator, ready for a name
  BY_HANDLE_FILE_INFORMATION info{};
  std::wstring final;
};

// Whether the folder's path still leads to the folder held: a host process, which no sharing
// binds, may have moved it and put another folder or a link in its place.
bool StillAt(FileCalls& calls, const HeldFolder& folder) {
  const UniqueFile file(calls.CreateFileA(
      folder.ansiPath.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_FLAG_BACKUP_SEMANTICS));
  BY_HANDLE_FILE_INFORMATION info{};
  return file && calls.GetFileInformationByHandle(file.get(), &info) != 0 &&
         SameObject(info, folder.info);
}

// ERROR_SUCCESS when the folder's listing no longer holds the name, as the disk spells it;
// kStillStands when it does (a deletion that another process's handle with delete sharing
// defers until that handle closes); otherwise why the lookup failed.
DWORD Gone(FileCalls& calls, const HeldFolder& folder, const std::wstring& name) {
  WIN32_FIND_DATAW data{};
  const UniqueFind find(calls.FindFirstFileExW((folder.path + name).c_str(), &data));
  if (!find) {
    const DWORD status = FailureStatus();
    return IsNotFound(status) ? ERROR_SUCCESS : status;
  }
  return name == data.cFileName ? kStillStands : ERROR_SUCCESS;
}

// Opens the file at path as itself (a link, not its target, where the system allows), and
// deletes it through that handle only when the object the handle holds is a file whose final
// path is expected. Others cannot open it for deletion or renaming while it is held, so the
// object checked is the object deleted. ERROR_SUCCESS once deleted; otherwise why it stays.
DWORD DeleteInFolder(FileCalls& calls, const HeldFolder& folder, const std::string& path,
                     const std::wstring& expected) {
  const UniqueFile file(calls.CreateFileA(
      path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS));
  if (!file) {
    return FailureStatus();
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (calls.GetFileInformationByHandle(file.get(), &info) == 0) {
    return FailureStatus();
  }
  if (IsDirectory(info.dwFileAttributes)) {
    return ERROR_DIRECTORY;
  }
  const std::optional<std::wstring> final = FinalPath(calls, file.get());
  if (!final) {
    return FailureStatus();
  }
  if (!SamePath(*final, expected)) {
    return kLeadsElsewhere;
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (calls.SetFileDisposition(file.get(), disposition) == 0) {
    return FailureStatus();
  }
  // Under Wine the file goes only when the handle closes, by the path it was opened at, so a
  // folder moved away meanwhile would send the deletion to whatever now lies at that path: the
  // deletion is withdrawn.
  if (!StillAt(calls, folder)) {
    disposition.DeleteFile = FALSE;
    calls.SetFileDisposition(file.get(), disposition);
    return kLeadsElsewhere;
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

FileCalls& SystemFileCalls() {
  static Kernel32Calls calls;
  return calls;
}

FileDeletion DeleteFiles(const std::wstring& pattern) {
  return DeleteFiles(SystemFileCalls(), pattern);
}

FileDeletion DeleteFiles(FileCalls& calls, const std::wstring& pattern) {
  FileDeletion result;
  // A pattern that the code page cannot carry as it stands would name another folder once
  // converted (a best fit turns "Łdir" into "Ldir"): nothing is tried.
  const std::optional<std::string> ansiPattern = ToAnsiExact(pattern);
  if (!ansiPattern) {
    result.listStatus = ERROR_NO_UNICODE_TRANSLATION;
    return result;
  }
  const std::size_t cut = pattern.find_last_of(L"\\/") + 1;  // 0 without a separator
  HeldFolder folder;
  folder.path = pattern.substr(0, cut);
  const std::wstring namePattern = pattern.substr(cut);

  // The folder is held open without delete sharing for the whole deletion, so that no other
  // process can rename, move or delete it meanwhile, and it must be itself: its final path is
  // the path it was named by, as the disk spells it.
  folder.ansiPath = folder.path.empty() ? std::string(".") : ansiPattern->substr(0, cut);
  const UniqueFile held(
      calls.CreateFileA(folder.ansiPath.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_BACKUP_SEMANTICS));
  if (!held) {
    const DWORD status = FailureStatus();
    if (!IsNotFound(status)) {
      result.listStatus = status;
    }
    return result;
  }
  if (calls.GetFileInformationByHandle(held.get(), &folder.info) == 0) {
    result.listStatus = FailureStatus();
    return result;
  }
  if (!IsDirectory(folder.info.dwFileAttributes)) {
    return result;  // a file, not a folder: nothing lies in it
  }
  const std::optional<std::wstring> folderFinal = FinalPath(calls, held.get());
  const std::optional<std::wstring> folderNamed =
      DiskPath(calls, folder.path.empty() ? std::wstring(L".") : folder.path);
  if (!folderFinal || !folderNamed) {
    result.listStatus = FailureStatus();
    return result;
  }
  if (!SamePath(*folderFinal, *folderNamed)) {
    result.listStatus = kLeadsElsewhere;
    return result;
  }
  folder.final = *folderFinal;

  // The folder is listed with the wide calls, which give each file's true name; the ANSI listing
  // gives the code page's best fit instead, and a name such as "..＼x" would come back as a
  // path ("..\x") leading out of the folder. The whole folder is listed and matched here against
  // the long names, since the system's own matching takes short names too ("*.txt" would match
  // "a.txtold" as A~1.TXT). The names are gathered first and the search closed before anything
  // is deleted, so that the deletions cannot disturb the listing.
  std::vector<std::wstring> names;
  {
    WIN32_FIND_DATAW data{};
    const UniqueFind find(calls.FindFirstFileExW((folder.path + L"*").c_str(), &data));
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
    } while (calls.FindNextFileW(find.get(), &data) != 0);
    if (const DWORD status = ::GetLastError(); status != ERROR_NO_MORE_FILES) {
      result.listStatus = status != ERROR_SUCCESS ? status : ERROR_GEN_FAILURE;
    }
  }

  // Only a plain name whose path converts exactly is opened, by the ANSI call, which then names
  // that very file in that very folder. Any other file stays and is reported. A file counts as
  // deleted only when its name is gone from the folder afterwards.
  for (const std::wstring& name : names) {
    if (!IsPlainName(name)) {
      result.notDeleted.push_back({name, ERROR_INVALID_NAME});
      continue;
    }
    const std::optional<std::string> path = ToAnsiExact(folder.path + name);
    if (!path) {
      result.notDeleted.push_back({name, ERROR_NO_UNICODE_TRANSLATION});
      continue;
    }
    DWORD status = DeleteInFolder(calls, folder, *path, folder.final + L"\\" + name);
    // The folder moved away between the check above and the handle's close: where the deletion
    // went is unknown, and every later open by path would lead there too.
    if (!StillAt(calls, folder)) {
      result.notDeleted.push_back({name, status == ERROR_SUCCESS ? kLeadsElsewhere : status});
      result.listStatus = kLeadsElsewhere;
      break;
    }
    if (status == ERROR_SUCCESS) {
      status = Gone(calls, folder, name);
    }
    if (status != ERROR_SUCCESS) {
      result.notDeleted.push_back({name, status});
    }
  }
  return result;
}

}  // namespace tdx::file
