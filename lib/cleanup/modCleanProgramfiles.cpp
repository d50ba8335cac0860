/*
 * Asks whether to empty the program folder, deletes on Yes, and words the result for a second box.
 * The deletion's findings travel in a CleanupOutcome, from which the report is built without
 * asking the system again. Box, folder lookup and deletion all go through the CleanupApi passed
 * in.
 */
#include "cleanup/modCleanProgramfiles.h"

#include <initializer_list>
#include <string_view>

#include "error/RaisedError.h"
#include "identity/AppIdentity.h"
#include "text/DecimalText.h"

namespace tdx::cleanup {
namespace {

// text with each %1 to %9 replaced by that value, in one pass: what a value holds is never
// read as a placeholder.
std::wstring Fill(std::wstring_view text, std::initializer_list<std::wstring_view> values) {
  std::wstring filled;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t next = i + 1 < text.size() ? text[i + 1] : L'\0';
    // With two values, %2 gives the second, while %3, %0 or a % at the very end stays as written.
    if (text[i] == L'%' && next >= L'1' && static_cast<std::size_t>(next - L'1') < values.size()) {
      filled += values.begin()[next - L'1'];
      ++i;
    } else {
      filled += text[i];
    }
  }
  return filled;
}

}  // namespace

CleanupOutcome CleanProgramFiles(CleanupApi& api) {
  CleanupOutcome outcome;
  const std::wstring programFiles = api.GetShellFolderPath(file::kCsidlProgramFiles, true);
  // Without the folder there is nothing safe to delete: a bare pattern would name a folder
  // relative to wherever the program happens to run.
  if (programFiles.empty()) {
    return outcome;
  }
  outcome.folderFound = true;
  // The lookup was asked for a closing backslash, so the name is joined without one.
  outcome.folder = programFiles + kCleanFolderName;
  outcome.deletion = api.DeleteFiles(outcome.folder + kCleanFiles);
  return outcome;
}

std::wstring CleanupReport(const CleanupOutcome& outcome) {
  if (outcome.Complete()) {
    return kCleanedText;
  }
  if (!outcome.folderFound) {
    return kFolderNotFoundText;
  }
  // DeleteFiles stops with this status before trying a file, so the text can say that nothing was
  // deleted; kFolderMoved, set midway, gets the general report below.
  if (outcome.deletion.listStatus == file::kLeadsElsewhere) {
    return Fill(kLeadsElsewhereText, {outcome.folder});
  }
  if (outcome.deletion.listStatus == file::kNameAmbiguous) {
    return Fill(kNameAmbiguousText, {outcome.folder});
  }
  std::wstring text = kNotFullyCleanedText;
  const auto& notDeleted = outcome.deletion.notDeleted;
  if (!notDeleted.empty()) {
    text += Fill(kFilesStayText, {outcome.folder});
    for (std::size_t i = 0; i < notDeleted.size() && i < kMaxNamedFiles; ++i) {
      text += Fill(kFileStaysText, {notDeleted[i].name, DecimalText(notDeleted[i].status)});
    }
    // With 23 files left, 20 are named and this adds "... and 3 more".
    if (notDeleted.size() > kMaxNamedFiles) {
      text += Fill(kMoreFilesStayText, {DecimalText(notDeleted.size() - kMaxNamedFiles)});
    }
  }
  if (outcome.deletion.listStatus != 0) {
    // Without a file list the sentence continues the opening line; after one it starts a new
    // paragraph.
    text += notDeleted.empty() ? L"  " : L"\r\n\r\n";
    text += Fill(kListingEndedText, {outcome.folder, DecimalText(outcome.deletion.listStatus)});
  }
  return text;
}

bool OfferProgramFilesCleanup(CleanupApi& api, OwnerWindow owner) {
  if (api.ShowMessageBox(owner, kOfferText, kOfferTitle, kOfferStyle) != kIdYes) {
    return false;
  }
  const CleanupOutcome outcome = CleanProgramFiles(api);
  api.ShowMessageBox(owner, CleanupReport(outcome), App().title, kMbOk);
  return true;
}

}  // namespace tdx::cleanup
