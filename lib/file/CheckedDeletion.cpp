// The checked deletion: each file opened, checked through its handle, and deleted through it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "file/LibFile.h"
#include "file/LibFileInternal.h"
#include "handle/UniqueHandle.h"
#include "text/AnsiText.h"

namespace tdx::file {
namespace {

// Characters that make a name a path: one holding any of them is never joined to a folder.
constexpr const wchar_t* kPathCharacters = L"\\/:";

// Whether folder + name, as the ANSI call parses it, names this very file: not when the name
// holds a path character, nor when it ends in a dot or a blank, which the path parser strips
// (". " and ".." among them).
bool IsPlainName(const std::wstring& name) {
  return !name.empty() && name.find_first_of(kPathCharacters) == std::wstring::npos &&
         name.back() != L'.' && name.back() != L' ';
}

bool IsNotFound(DWORD status) {
  return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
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

// A pattern's folder, in full and ending in "\\", and the wildcard name of its files.
struct NamedFiles {
  std::wstring folder;
  std::wstring name;
};

// Splits the pattern where the system would and resolves its folder once, as the system does
// (GetFullPathNameW: the current folder, a drive's own current folder for "C:f.txt", the
// current drive for "\\x"), so that every later open names that one folder whatever the current
// folder becomes. "\\.\C:\x" is "C:\x"; a verbatim "\\?\" pattern is taken as it stands. A
// plain name loses its trailing dots and blanks, as the parser strips them ("f.txt." names
// f.txt); a wildcard name that ends in one is refused (123), since the system's matching gives
// such a dot a meaning of its own.
std::optional<NamedFiles> SplitPattern(FileCalls& calls, const std::wstring& pattern) {
  const bool verbatim = pattern.starts_with(L"\\\\?\\");
  std::size_t cut = pattern.find_last_of(verbatim ? L"\\" : L"\\/") + 1;  // 0 without one
  if (cut == 0 && pattern.size() >= 2 && pattern[1] == L':') {
    cut = 2;  // "C:f.txt": in the current folder of drive C
  }
  NamedFiles named{pattern.substr(0, cut), pattern.substr(cut)};
  if (!verbatim) {
    const std::wstring folder = named.folder.empty() ? std::wstring(L".") : named.folder;
    std::optional<std::wstring> full = FullPath(calls, folder);
    if (!full) {
      return std::nullopt;
    }
    named.folder = std::move(*full);
    if (named.folder.size() > 6 && named.folder.starts_with(L"\\\\.\\") &&
        named.folder[5] == L':') {
      named.folder.erase(0, 4);  // a drive's device name is the drive
    }
    if (HasWildcard(named.name)) {
      if (!named.name.empty() && (named.name.back() == L'.' || named.name.back() == L' ')) {
        ::SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
      }
    } else {
      named.name.erase(named.name.find_last_not_of(L". ") + 1);
    }
  }
  if (named.folder.empty() || named.folder.back() != L'\\') {
    named.folder += L'\\';
  }
  return named;
}

}  // namespace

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
  std::optional<NamedFiles> named = SplitPattern(calls, pattern);
  if (!named) {
    result.listStatus = FailureStatus();
    return result;
  }
  const std::wstring& folder = named->folder;
  const std::wstring& namePattern = named->name;

  // The folder is held open without delete sharing for the whole deletion, so that no other
  // process can rename, move or delete it meanwhile, and it must be itself: its final path is
  // the path it was named by, as the disk spells it. That spelling is found first, so that a
  // name that several entries fit in other cases is refused before the open picks one of them
  // (a twin that is a file would read as "nothing lies in it"); any other failure to spell it
  // counts only once the open has found a folder there.
  // The folder's bytes are converted on their own: in a double-byte or UTF-8 code page a
  // character is not a byte, and the converted pattern cut at the folder's length in characters
  // would name another path.
  const std::optional<std::string> folderBytes = ToAnsiExact(folder);
  if (!folderBytes) {
    result.listStatus = ERROR_NO_UNICODE_TRANSLATION;
    return result;
  }
  const std::string& ansiFolder = *folderBytes;
  const std::optional<std::wstring> folderNamed = DiskPath(calls, folder);
  const DWORD namedStatus = folderNamed ? ERROR_SUCCESS : FailureStatus();
  if (namedStatus == kNameAmbiguous) {
    result.listStatus = namedStatus;
    return result;
  }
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
  if (!folderNamed) {  // a folder, though its names could not be spelt
    result.listStatus = namedStatus;
    return result;
  }
  const std::optional<std::wstring> folderFinal = FinalPath(calls, held.get());
  if (!folderFinal) {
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
