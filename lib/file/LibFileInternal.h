#pragma once
// The steps that the file routines' rooms share: paths as the disk spells them (DiskPath.cpp),
// the listing of a held folder (HeldListing.cpp) and the host names' defence
// (HostNameDefence.cpp), for the checked deletion (CheckedDeletion.cpp). Not installed.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file/FileCalls.h"

namespace tdx::file {

inline bool IsDirectory(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// Whether a name holds a character that a lookup takes as a wildcard.
inline bool HasWildcard(std::wstring_view name) {
  return name.find_first_of(L"*?<>\"") != std::wstring_view::npos;
}

// The last error of a failed call, never 0: a failure must not read as success.
inline DWORD FailureStatus() {
  const DWORD status = ::GetLastError();
  return status != ERROR_SUCCESS ? status : ERROR_GEN_FAILURE;
}

// The length of a plain path's root, "C:" or "\\server\share", whose case the file system does
// not keep; 0 for a path without one.
std::size_t RootLength(const std::wstring& path);

// Whether two plain paths, both as the disk spells them, are one path: the root in any case,
// every name below it exactly. Where the file system tells case apart (the host's under Wine, a
// Windows folder with case sensitivity on), a name in another case is another object.
bool SamePath(const std::wstring& a, const std::wstring& b);

// Where the object that the handle holds lies, links resolved, without the verbatim prefix.
std::optional<std::wstring> FinalPath(FileCalls& calls, HANDLE handle);

// GetFullPathNameW's full path of a name: the current folder, a drive's own current folder
// ("C:x"), the current drive ("\\x") resolved, "." and ".." folded, trailing dots and blanks
// stripped.
std::optional<std::wstring> FullPath(FileCalls& calls, const std::wstring& path);

// The full path that a name gives, without the final "\", each name below the root as the disk
// spells it: a short name in its long form, one in another case as the disk holds it (where the
// system's lookup ignores case). A name that no entry of its parent bears exactly but more than
// one bears in other cases (twins where the file system tells case apart) is refused with
// kNameAmbiguous: the lookup would pick whichever it lists first. Each name is looked up in its
// parent's listing, which gives the entry itself, not where a link leads, so the path tells where
// the name says the object lies.
std::optional<std::wstring> DiskPath(FileCalls& calls, const std::wstring& path);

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
DWORD ListHeld(FileCalls& calls, HANDLE folder, std::vector<Listed>& entries);

// Names of the folder (its final path) that a file outside it could pass for, through a host
// file name that holds "\"; none on Windows.
std::vector<std::wstring> ShadowedNames(FileCalls& calls, const std::wstring& folderFinal);

}  // namespace tdx::file
