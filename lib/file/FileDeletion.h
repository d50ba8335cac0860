#pragma once
// What a deletion of the files matching a pattern left behind. Kept free of system headers so
// that callers' logic can be built and tested anywhere.

#include <cstdint>
#include <string>
#include <vector>

namespace tdx::file {

// The status of a file, or of the pattern's folder, that leads elsewhere through a link or a
// junction (ERROR_STOPPED_ON_SYMLINK): such a file is not deleted, such a folder not listed.
inline constexpr std::uint32_t kLeadsElsewhere = 681;

// The status of a file whose deletion was made but whose name still stands in the folder
// (ERROR_FILE_EXISTS): another process holds it open with delete sharing, and the system removes
// it only when that process closes it; or, under Wine, its path led elsewhere as its handle
// closed, and Wine, which deletes by path, left it.
inline constexpr std::uint32_t kStillStands = 80;

// The status of the file whose deletion was about to be set when the pattern's folder was found
// moved away from its path (ERROR_FILE_INVALID), and then the listing's status: the files after it
// are not tried.
inline constexpr std::uint32_t kFolderMoved = 1006;

// The status of a pattern whose folder, or a folder above, no entry of its parent bears exactly
// but more than one bears in other cases (ERROR_CANT_RESOLVE_FILENAME): twins that a file system
// telling case apart allows (the host's under Wine). The system's lookup would pick whichever it
// lists first, so none is chosen and nothing is tried.
inline constexpr std::uint32_t kNameAmbiguous = 1921;

struct FileNotDeleted {
  std::wstring name;  // the file's true name within the pattern's folder
  // The system's error code for the refused deletion; 1113 (ERROR_NO_UNICODE_TRANSLATION) for a
  // name that the code page cannot carry as it stands, 123 (ERROR_INVALID_NAME) for one that
  // would be taken as a path or as another name. Neither is tried. kLeadsElsewhere for a link
  // whose open reaches an object outside the folder, for a name whose open reaches another
  // object than the folder lists under it (a folder above moved), and for one that a file
  // outside the folder could pass for; 267 (ERROR_DIRECTORY) for a name that is a folder by the
  // time it is opened; kStillStands for one whose name stood after its deletion; the status of
  // the second listing for a file whose deletion that listing failed to confirm.
  std::uint32_t status = 0;
};

struct FileDeletion {
  std::vector<FileNotDeleted> notDeleted;
  // Not 0 when the folder could not be listed to its end, so that some matching files may not
  // even have been tried. Nothing is tried at all with 1113 when the pattern itself cannot be
  // carried by the code page as it stands, kLeadsElsewhere when the folder is, or lies below, a
  // link or junction that leads elsewhere, kNameAmbiguous when a name of its path fits twins in
  // other cases and none exactly, and 123 for a wildcard name that ends in a dot or a blank.
  // kFolderMoved when the folder moved away during the deletion. Also the status of the second
  // listing, which confirms the deletions, when that one fails. A folder that does not exist, or
  // holds no match, is not a failure.
  std::uint32_t listStatus = 0;

  [[nodiscard]] bool Complete() const { return notDeleted.empty() && listStatus == 0; }
};

}  // namespace tdx::file
