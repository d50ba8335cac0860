#pragma once
// Shell folders and the deletion of files by wildcard pattern, through the ANSI entry points.

#include <windows.h>

#include <string>
#include <string_view>

#include "file/FileCalls.h"
#include "file/FileDeletion.h"
#include "file/ShellFolders.h"

namespace tdx::file {

inline constexpr DWORD kFolderPathSize = 260;  // MAX_PATH, the buffer SHGetFolderPathA fills

// SHGetFolderPathA, so that its arguments and results can be observed in tests. The real one is
// shell32's: Windows always loads shell32 from its own folder, while shfolder, which only
// forwards there, would be looked for beside the program first.
class ShellFolderApi {
 public:
  ShellFolderApi() = default;
  ShellFolderApi(const ShellFolderApi&) = delete;
  ShellFolderApi& operator=(const ShellFolderApi&) = delete;
  ShellFolderApi(ShellFolderApi&&) = delete;
  ShellFolderApi& operator=(ShellFolderApi&&) = delete;
  virtual ~ShellFolderApi() = default;

  virtual HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags,
                                   LPSTR path) = 0;
};

ShellFolderApi& SystemShellFolderApi();

// The folder's current location, with one "\" appended when addBackslash is set; the empty text
// when the lookup gives anything but S_OK (S_FALSE, a folder that does not exist, included).
std::wstring GetShellFolderPath(ShellFolderApi& api, int folderId, bool addBackslash);
std::wstring GetShellFolderPath(int folderId, bool addBackslash);

// Whether a file's long name matches a wildcard name: "*" stands for any run of characters, none
// included, "?" for exactly one, every other character for itself, case aside. A pattern that
// ends in ".*" also matches a name without a dot, so "*.*" matches every name.
bool NameMatches(std::wstring_view pattern, std::wstring_view name);

// Deletes every file of the pattern's folder (the part up to its last "\", or "C:" in "C:x") whose
// long name matches the rest (NameMatches); a file's short name never makes a match. The folder is
// resolved once as the system resolves it (the current folder, a drive's own current folder, the
// current drive) and a plain name loses its trailing dots and blanks, as the path parser strips
// them; a wildcard name that ends in one is refused. A folder whose name, or that of a folder
// above, fits several entries in other cases and none exactly is not chosen among them: nothing is
// deleted. Folders that match are skipped, never entered. A file that cannot be deleted does not
// stop the others: every match is tried, and what stays is reported. The folder is refused when it
// leads elsewhere through a link or junction; each file is opened once, as itself where the system
// allows, and deleted through that handle only when the object it holds lies in the folder under
// its listed name, paths compared as the disk spells them, so that a link goes as itself or stays.
// A pattern, or a file's name, that the code page cannot carry as it stands is refused, and so is a
// name that the path parser would read as a path or another name. What this holds against other
// processes, under Windows and under Wine, is in docs/limits.md.
FileDeletion DeleteFiles(const std::wstring& pattern);
// The same over other file calls than the system's (for tests).
FileDeletion DeleteFiles(FileCalls& calls, const std::wstring& pattern);

}  // namespace tdx::file
