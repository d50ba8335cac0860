#include "file/LibFile.h"

#include <shlobj.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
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
  BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS infoClass, LPVOID info,
                                    DWORD size) override {
    return ::GetFileInformationByHandleEx(file, infoClass, info, size);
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

// An entry of a folder's listing: its long name, the file system's id of the object (0 where
// the file system has none) and its attributes.
struct Listed {
  std::wstring name;
  std::uint64_t id = 0;
  DWORD attributes = 0;
};

// Lists the folder that the handle holds, not whatever its path leads to by now, into entries;
// ERROR_SUCCESS at its end, otherwise the status of the failing call, the entries listed before
// it kept.
DWORD ListHeld(FileCalls& calls, HANDLE folder, std::vector<Listed>& entries) {
  constexpr DWORD kSize = 64 * 1024;
  // Of 64-bit words, so that the entries' 64-bit fields are aligned.
  std::vector<std::uint64_t> buffer(kSize / sizeof(std::uint64_t));
  FILE_INFO_BY_HANDLE_CLASS infoClass = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (calls.GetFileInformationByHandleEx(folder, infoClass, buffer.data(), kSize) == 0) {
      const DWORD status = FailureStatus();
      return status == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : status;
    }
    infoClass = FileIdBothDirectoryInfo;
    const auto* bytes = reinterpret_cast<const std::byte*>(buffer.data());
    for (std::size_t offset = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + offset);
      entries.push_back({std::wstring(entry->FileName, entry->FileNameLength / sizeof(WCHAR)),
                         static_cast<std::uint64_t>(entry->FileId.QuadPart),
                         entry->FileAttributes});
      if (entry->NextEntryOffset == 0) {
        break;
      }
      offset += entry->NextEntryOffset;
    }
  }
}

// Names of the folder that a file outside it could pass for. Under Wine a host file name may
// hold "\": the final path of the file "y\f" of the folder x reads "x\y\f", as that of the file
// f of the folder x\y does, and a link f in x\y to it would pass every check of paths and ids.
// Each folder above is listed for a name that, joined to it, reads as the path of a file of
// this folder. On Windows no name holds "\" and none is found; a folder above that cannot be
// listed is passed over.
std::vector<std::wstring> ShadowedNames(FileCalls& calls, const std::wstring& folderFinal) {
  std::vector<std::wstring> shadowed;
  const std::wstring prefix = folderFinal + L"\\";
  const std::size_t root = RootLength(folderFinal);
  for (std::size_t cut = folderFinal.rfind(L'\\'); cut != std::wstring::npos && cut >= root;
       cut = cut == 0 ? std::wstring::npos : folderFinal.rfind(L'\\', cut - 1)) {
    const std::wstring above = folderFinal.substr(0, cut + 1);
    WIN32_FIND_DATAW data{};
    const UniqueFind find(calls.FindFirstFileExW((above + L"*").c_str(), &data));
    if (!find) {
      continue;
    }
    do {
      const std::wstring_view name(data.cFileName);
      if (name.find(L'\\') == std::wstring_view::npos) {
        continue;
      }
      const std::wstring path = above + data.cFileName;
      if (path.starts_with(prefix)) {
        shadowed.push_back(path.substr(prefix.size()));
      }
    } while (calls.FindNextFileW(find.get(), &data) != 0);
  }
  return shadowed;
}

bool SameObject(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Whether the folder's path still leads to the held folder: a fresh open by that path holds the
// same object. A host process under Wine honours no sharing and may move the folder, and a
// handle opened while it moves can hold another folder than its final path reads; so this is
// asked again before each deletion.
bool StillAt(FileCalls& calls, const std::string& folder, const BY_HANDLE_FILE_INFORMATION& held) {
  const UniqueFile file(calls.CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          FILE_FLAG_BACKUP_SEMANTICS));
  BY_HANDLE_FILE_INFORMATION info{};
  return file && calls.GetFileInformationByHandle(file.get(), &info) != 0 && SameObject(info, held);
}

std::uint64_t FileId(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32U) | info.nFileIndexLow;
}

// Opens the file at path as itself (a link, not its target, where the system allows), and
// deletes it through that handle only when the object the handle holds is a file whose final
// path is expected and, where the file system gives ids, the very object that the held folder
// listed under that name. Others cannot open it for deletion or renaming while it is held, so
// the object checked is the object deleted. ERROR_SUCCESS once its deletion is set; otherwise
// why it stays.
DWORD DeleteInFolder(FileCalls& calls, const std::string& path, const std::wstring& expected,
                     const Listed& listed, const std::string& folder,
                     const BY_HANDLE_FILE_INFORMATION& held) {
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
  // The path by which it was opened may lead elsewhere by now (a folder above moved), while the
  // held folder's listing names what lies in that folder itself.
  if (!SamePath(*final, expected) || (listed.id != 0 && FileId(info) != listed.id)) {
    return kLeadsElsewhere;
  }
  if (!StillAt(calls, folder, held)) {
    return kFolderMoved;
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (calls.SetFileDisposition(file.get(), disposition) == 0) {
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
  if (!ToAnsiExact(pattern)) {
    result.listStatus = ERROR_NO_UNICODE_TRANSLATION;
    return result;
  }
  const std::size_t cut = pattern.find_last_of(L"\\/") + 1;  // 0 without a separator
  const std::wstring folder = pattern.substr(0, cut);
  const std::wstring namePattern = pattern.substr(cut);

  // The folder is held open without delete sharing for the whole deletion, so that no other
  // process can rename, move or delete it meanwhile, and it must be itself: its final path is
  // the path it was named by, as the disk spells it. Its bytes are converted on their own: in a
  // double-byte or UTF-8 code page a character is not a byte, and the converted pattern cut at
  // the folder's length in characters would name another path.
  const std::optional<std::string> folderBytes =
      ToAnsiExact(folder.empty() ? std::wstring(L".") : folder);
  if (!folderBytes) {
    result.listStatus = ERROR_NO_UNICODE_TRANSLATION;
    return result;
  }
  const std::string& ansiFolder = *folderBytes;
  const UniqueFile held(calls.CreateFileA(ansiFolder.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          FILE_FLAG_BACKUP_SEMANTICS));
  if (!held) {
    const DWORD status = FailureStatus();
    if (!IsNotFound(status)) {
      result.listStatus = status;
    }
    return result;
  }
  BY_HANDLE_FILE_INFORMATION folderInfo{};
  if (calls.GetFileInformationByHandle(held.get(), &folderInfo) == 0) {
    result.listStatus = FailureStatus();
    return result;
  }
  if (!IsDirectory(folderInfo.dwFileAttributes)) {
    return result;  // a file, not a folder: nothing lies in it
  }
  const std::optional<std::wstring> folderFinal = FinalPath(calls, held.get());
  const std::optional<std::wstring> folderNamed =
      DiskPath(calls, folder.empty() ? std::wstring(L".") : folder);
  if (!folderFinal || !folderNamed) {
    result.listStatus = FailureStatus();
    return result;
  }
  if (!SamePath(*folderFinal, *folderNamed)) {
    result.listStatus = kLeadsElsewhere;
    return result;
  }

  // The held folder is listed through its handle, whatever its path leads to by now, with the
  // wide calls, which give each file's true name; the ANSI listing gives the code page's best fit
  // instead, and a name such as "..＼x" would come back as a path ("..\x") leading out of the
  // folder. The whole folder is listed and matched here against the long names, since the
  // system's own matching takes short names too ("*.txt" would match "a.txtold" as A~1.TXT).
  // The names are gathered first, so that the deletions cannot disturb the listing.
  std::vector<Listed> entries;
  result.listStatus = ListHeld(calls, held.get(), entries);
  std::vector<Listed> matches;
  for (Listed& entry : entries) {
    if (!IsDirectory(entry.attributes) && NameMatches(namePattern, entry.name)) {
      matches.push_back(std::move(entry));
    }
  }
  const std::vector<std::wstring> shadowed =
      matches.empty() ? std::vector<std::wstring>() : ShadowedNames(calls, *folderFinal);

  // Only a plain name whose path converts exactly is opened, by the ANSI call, which then names
  // that very file in that very folder. Any other file stays and is reported.
  std::vector<Listed> deleted;
  for (Listed& entry : matches) {
    const std::wstring& name = entry.name;
    if (!IsPlainName(name)) {
      result.notDeleted.push_back({name, ERROR_INVALID_NAME});
      continue;
    }
    if (std::find(shadowed.begin(), shadowed.end(), name) != shadowed.end()) {
      result.notDeleted.push_back({name, kLeadsElsewhere});
      continue;
    }
    const std::optional<std::string> path = ToAnsiExact(folder + name);
    if (!path) {
      result.notDeleted.push_back({name, ERROR_NO_UNICODE_TRANSLATION});
    } else if (const DWORD status = DeleteInFolder(calls, *path, *folderFinal + L"\\" + name, entry,
                                                   ansiFolder, folderInfo);
               status != ERROR_SUCCESS) {
      result.notDeleted.push_back({name, status});
      if (status == kFolderMoved) {
        result.listStatus = kFolderMoved;
        break;
      }
    } else {
      deleted.push_back(std::move(entry));
    }
  }

  // A file counts as deleted only when the held folder no longer lists it: its deletion waits
  // while another process holds it open with delete sharing, and under Wine, where the file goes
  // only as its handle closes and only if its path still leads to it, it stays when a folder
  // above was moved meanwhile.
  if (!deleted.empty()) {
    std::vector<Listed> after;
    if (const DWORD status = ListHeld(calls, held.get(), after); status != ERROR_SUCCESS) {
      // Nothing tells which of them went.
      result.listStatus = status;
      for (const Listed& entry : deleted) {
        result.notDeleted.push_back({entry.name, status});
      }
      return result;
    }
    for (const Listed& entry : after) {
      const auto same = [&](const Listed& gone) {
        return gone.name == entry.name && gone.id == entry.id;
      };
      if (std::any_of(deleted.begin(), deleted.end(), same)) {
        result.notDeleted.push_back({entry.name, kStillStands});
      }
    }
  }
  return result;
}

}  // namespace tdx::file
