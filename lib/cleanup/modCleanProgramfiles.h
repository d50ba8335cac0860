#pragma once
// The offer to clean the product family's program folder: a Yes/No box and, on Yes, the
// deletion of every file directly in Tandrel below the program-files folder. Its subfolders and
// the folder itself stay. The wiper window runs none of this; the family's tools may.
//
// The offer's logic runs over CleanupApi, the message box, the folder lookup and the deletion,
// so that it can be built and tested without the system.

#include <cstdint>
#include <string>

#include "file/FileDeletion.h"
#include "file/ShellFolders.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tdx::cleanup {

using OwnerWindow = void*;  // the native handle of the window that owns the boxes, or null

inline constexpr std::uint32_t kMbOk = 0;
inline constexpr std::uint32_t kMbYesNo = 4;
inline constexpr std::uint32_t kMbIconError = 16;
inline constexpr int kIdYes = 6;

inline constexpr std::uint32_t kOfferStyle = kMbYesNo | kMbIconError;  // Yes is the default
inline constexpr const wchar_t* kOfferTitle = L"Clean Program Files?";
inline constexpr const wchar_t* kOfferText =
    L"Would you also like to clean out the TDX Program Directory?  This can clean up previous bad "
    L"un-installs and is recommended if moving to an older version from a newer one.  "
    L"\r\n\r\n"
    L"WARNING!  You should only do this if you have Already used Windows to remove (Uninstall) "
    L"the TDX Software. If you have uninstalled the software already, this option is safe to use.";
// The box that follows a Yes. The confirmation is shown only when nothing was left behind;
// otherwise the report says what stays. In the report's texts %1, %2 stand for the values named.
inline constexpr const wchar_t* kCleanedText = L"Program Files (x86)\\Tandrel was cleaned";
inline constexpr const wchar_t* kFolderNotFoundText =
    L"Program Files (x86)\\Tandrel was NOT cleaned: the Program Files folder could not be found.  "
    L"Nothing was deleted.";
// %1 the folder cleaned
inline constexpr const wchar_t* kLeadsElsewhereText =
    L"Program Files (x86)\\Tandrel was NOT cleaned: the folder %1 leads elsewhere through a link "
    L"or junction.  Nothing was deleted.";
// %1 the folder cleaned
inline constexpr const wchar_t* kNameAmbiguousText =
    L"Program Files (x86)\\Tandrel was NOT cleaned: more than one folder fits the name %1, each "
    L"in another case of letters, and none exactly.  Nothing was deleted.";
inline constexpr const wchar_t* kNotFullyCleanedText =
    L"Program Files (x86)\\Tandrel was NOT fully cleaned.";
// %1 the folder cleaned
inline constexpr const wchar_t* kFilesStayText = L"  These files in %1 could not be deleted:\r\n";
// %1 a file's name, %2 the status of its deletion
inline constexpr const wchar_t* kFileStaysText = L"\r\n%1 (error %2)";
// %1 how many files stay beyond those named
inline constexpr const wchar_t* kMoreFilesStayText = L"\r\n... and %1 more";
// %1 the folder cleaned, %2 the status that ended its listing
inline constexpr const wchar_t* kListingEndedText =
    L"The folder %1 could not be read to its end (error %2), so some of its files may not have "
    L"been tried.";
// At most this many of the files that stay are named in the report.
inline constexpr std::size_t kMaxNamedFiles = 20;

// The family's folder below the program-files folder, and the pattern of the files cleaned in it.
inline constexpr const wchar_t* kCleanFolderName = L"Tandrel";
inline constexpr const wchar_t* kCleanFiles = L"\\*.*";

class CleanupApi {
 public:
  CleanupApi() = default;
  CleanupApi(const CleanupApi&) = delete;
  CleanupApi& operator=(const CleanupApi&) = delete;
  CleanupApi(CleanupApi&&) = delete;
  CleanupApi& operator=(CleanupApi&&) = delete;
  virtual ~CleanupApi() = default;

  // A modal message box; returns the button pressed (IDYES, IDNO, IDOK, ...).
  virtual int ShowMessageBox(OwnerWindow owner, const std::wstring& text, const std::wstring& title,
                             std::uint32_t style) = 0;
  // GetShellFolderPath of LibFile: the empty text when the folder cannot be found.
  virtual std::wstring GetShellFolderPath(int folderId, bool addBackslash) = 0;
  // DeleteFiles of LibFile.
  virtual file::FileDeletion DeleteFiles(const std::wstring& pattern) = 0;
};

struct CleanupOutcome {
  bool folderFound = false;  // whether the program-files folder was found at all
  std::wstring folder;       // the folder cleaned: the program-files folder and "Tandrel"
  file::FileDeletion deletion;

  [[nodiscard]] bool Complete() const { return folderFound && deletion.Complete(); }
};

// Deletes each file directly in Tandrel below the program-files folder; nothing when that folder
// cannot be found. Tries every file and reports what stays.
CleanupOutcome CleanProgramFiles(CleanupApi& api);
// The text of the box that follows a Yes: the confirmation, or what was left and why.
std::wstring CleanupReport(const CleanupOutcome& outcome);
// Asks; on Yes cleans and reports in a second box. Returns whether the user said Yes.
bool OfferProgramFilesCleanup(CleanupApi& api, OwnerWindow owner);

#ifdef _WIN32
// user32's MessageBoxA and LibFile.
CleanupApi& SystemCleanupApi();
CleanupOutcome CleanProgramFiles();
bool OfferProgramFilesCleanup(HWND owner);
#endif

}  // namespace tdx::cleanup
