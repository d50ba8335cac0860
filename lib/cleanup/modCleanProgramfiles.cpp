#include "cleanup/modCleanProgramfiles.h"

#include "error/RaisedError.h"
#include "text/DecimalText.h"

namespace tdx::cleanup {

CleanupOutcome CleanProgramFiles(CleanupApi& api) {
  CleanupOutcome outcome;
  const std::wstring programFiles = api.GetShellFolderPath(file::kCsidlProgramFiles, true);
  // Without the folder there is nothing safe to delete: a bare pattern would name a folder
  // relative to wherever the program happens to run.
  if (programFiles.empty()) {
    return outcome;
  }
  outcome.folderFound = true;
  outcome.folder = programFiles + L"Tandrel";
  outcome.deletion = api.DeleteFiles(programFiles + kCleanPattern);
  return outcome;
}

std::wstring CleanupReport(const CleanupOutcome& outcome) {
  if (outcome.Complete()) {
    return kCleanedText;
  }
  if (!outcome.folderFound) {
    return L"Program Files (x86)\\Tandrel was NOT cleaned: the Program Files folder could not be "
           L"found.  Nothing was deleted.";
  }
  if (outcome.deletion.listStatus == file::kLeadsElsewhere) {
    return L"Program Files (x86)\\Tandrel was NOT cleaned: the folder " + outcome.folder +
           L" leads elsewhere through a link or junction.  Nothing was deleted.";
  }
  std::wstring text = L"Program Files (x86)\\Tandrel was NOT fully cleaned.";
  const auto& notDeleted = outcome.deletion.notDeleted;
  if (!notDeleted.empty()) {
    text += L"  These files in " + outcome.folder + L" could not be deleted:\r\n";
    for (std::size_t i = 0; i < notDeleted.size() && i < kMaxNamedFiles; ++i) {
      text += L"\r\n" + notDeleted[i].name + L" (error " + DecimalText(notDeleted[i].status) + L")";
    }
    if (notDeleted.size() > kMaxNamedFiles) {
      text += L"\r\n... and " + DecimalText(notDeleted.size() - kMaxNamedFiles) + L" more";
    }
  }
  if (outcome.deletion.listStatus != 0) {
    text += notDeleted.empty() ? L"  " : L"\r\n\r\n";
    text += L"The folder " + outcome.folder + L" could not be read to its end (error " +
            DecimalText(outcome.deletion.listStatus) +
            L"), so some of its files may not have been tried.";
  }
  return text;
}

bool OfferProgramFilesCleanup(CleanupApi& api, OwnerWindow owner) {
  if (api.ShowMessageBox(owner, kOfferText, kOfferTitle, kOfferStyle) != kIdYes) {
    return false;
  }
  const CleanupOutcome outcome = CleanProgramFiles(api);
  api.ShowMessageBox(owner, CleanupReport(outcome), kAppTitle, kMbOk);
  return true;
}

}  // namespace tdx::cleanup
