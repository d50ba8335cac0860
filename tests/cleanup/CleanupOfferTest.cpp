// The offer's logic over a scripted seam: which boxes it shows, what it asks the system to
// delete, and what it reports.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleanup/modCleanProgramfiles.h"

namespace tdx::test {
namespace {

using namespace tdx::cleanup;
using ::testing::HasSubstr;
using ::testing::Not;

// One message box as the offer asked for it. ShowMessageBox below fills it by position, so the
// order of the fields has to match that braced list.
struct Box {
  OwnerWindow owner;
  std::wstring text;
  std::wstring title;
  std::uint32_t style;
};

// Answers each call from the preset fields and records its arguments, so no window opens and no
// file is touched. The number of boxes recorded decides which answer is given, so every case needs
// a fresh object.
class ScriptedApi final : public CleanupApi {
 public:
  int answer = kIdYes;
  std::wstring folder = L"C:\\Program Files (x86)\\";
  // Handed back as it is by DeleteFiles. Left at its default it holds no refused file and no
  // listing error, which leads to the confirmation.
  file::FileDeletion deletion;

  std::vector<Box> boxes;
  // Folder id and addBackslash of each lookup, in order.
  std::vector<std::pair<int, bool>> lookups;
  std::vector<std::wstring> patterns;

  int ShowMessageBox(OwnerWindow owner, const std::wstring& text, const std::wstring& title,
                     std::uint32_t style) override {
    boxes.push_back({owner, text, title, style});
    // The box is recorded before the count is read, so a size of 1 means that this is the offer
    // itself.
    return boxes.size() == 1 ? answer : 1;  // IDOK for the report
  }
  std::wstring GetShellFolderPath(int folderId, bool addBackslash) override {
    lookups.emplace_back(folderId, addBackslash);
    // The script ignores addBackslash, so a scripted folder must carry its own trailing backslash.
    // An empty one plays a failed lookup.
    return folder;
  }
  file::FileDeletion DeleteFiles(const std::wstring& pattern) override {
    patterns.push_back(pattern);
    return deletion;
  }
};

// Only the address matters: it is a non-null owner that the tests can recognise in each recorded
// box, and nothing reads the int.
int g_ownerTag = 0;
OwnerWindow const kOwner = &g_ownerTag;

// The offer's box, and what each answer leads to: only Yes cleans (a box that failed, 0, is no
// consent), and it cleans the folder found and confirms with the fixed text whatever that folder
// was.
struct FlowCase {
  const char* label;
  int answer;
  std::wstring folder;
  // Also the expected return value, and it decides whether one box or two are expected.
  bool cleans;
};

TEST(CleanupOffer, OnlyYesCleansTheFilesDirectlyInTandrelAndConfirms) {
  const std::wstring offer =
      L"Would you also like to clean out the TDX Program Directory?  This can clean up previous "
      L"bad un-installs and is recommended if moving to an older version from a newer one.  "
      L"\r\n\r\n"
      L"WARNING!  You should only do this if you have Already used Windows to remove (Uninstall) "
      L"the TDX Software. If you have uninstalled the software already, this option is safe to "
      L"use.";
  const FlowCase cases[] = {
      {"No", 7, L"C:\\Program Files (x86)\\", false},
      {"a box that could not be shown", 0, L"C:\\Program Files (x86)\\", false},
      {"Yes", 6, L"C:\\Program Files (x86)\\", true},
      {"Yes, another folder", 6, L"D:\\Programme\\", true},
  };
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedApi api;
    api.answer = c.answer;
    api.folder = c.folder;
    EXPECT_EQ(OfferProgramFilesCleanup(api, kOwner), c.cleans);
    // Fatal on a mismatch, because the checks below index into boxes.
    ASSERT_EQ(api.boxes.size(), c.cleans ? 2U : 1U);
    EXPECT_EQ(api.boxes[0].owner, kOwner);
    EXPECT_EQ(api.boxes[0].text, offer);
    EXPECT_EQ(api.boxes[0].title, L"Clean Program Files?");
    // 4 for the Yes and No buttons plus 16 for the error icon; the first button as default adds 0.
    EXPECT_EQ(api.boxes[0].style, 20U);  // MB_YESNO | MB_ICONERROR, Yes the default
    if (!c.cleans) {
      // Without a Yes even the folder lookup must not happen.
      EXPECT_TRUE(api.lookups.empty());
      EXPECT_TRUE(api.patterns.empty());
      continue;
    }
    EXPECT_EQ(api.lookups, (std::vector<std::pair<int, bool>>{{38, true}}));
    EXPECT_EQ(api.patterns, std::vector<std::wstring>{c.folder + L"Tandrel\\*.*"});
    EXPECT_EQ(api.boxes[1].owner, kOwner);
    EXPECT_EQ(api.boxes[1].text, L"Program Files (x86)\\Tandrel was cleaned");
    EXPECT_EQ(api.boxes[1].title, L"TDXRegistryWipe");
    EXPECT_EQ(api.boxes[1].style, 0U);  // MB_OK
  }
}

// Every way the cleaning can fall short: never the confirmation, always what was left.
struct ShortfallCase {
  const char* label;
  std::wstring folder;
  // The refused files with their error codes, then the code that ended the listing, 0 if it ran to
  // its end. kLeadsElsewhere and kNameAmbiguous travel in that second place too.
  file::FileDeletion deletion;
  bool deletes;                        // whether any deletion is asked for
  // A mention that starts with \r\n also checks that the file name begins a line of its own.
  std::vector<std::wstring> mentions;  // texts the report must hold
};

TEST(CleanupOffer, AShortfallIsReportedInsteadOfTheConfirmation) {
  // In the last case the folder and a file name contain %1 and %2. Both must come out unchanged,
  // so text already put into the report may not be searched for placeholders again.
  const std::vector<ShortfallCase> cases = {
      {"no program-files folder",
       L"",
       {},
       false,
       {L"Program Files (x86)\\Tandrel was NOT cleaned",
        L"the Program Files folder could not be found", L"Nothing was deleted"}},
      {"files refused",
       L"C:\\PF\\",
       {{{L"locked.dll", 32}, {L"readonly.txt", 5}}, 0},
       true,
       {L"NOT fully cleaned", L"C:\\PF\\Tandrel", L"\r\nlocked.dll (error 32)",
        L"\r\nreadonly.txt (error 5)"}},
      {"listing broken off",
       L"C:\\PF\\",
       {{}, 21},
       true,
       {L"NOT fully cleaned.  The folder C:\\PF\\Tandrel could not be read to its end (error 21)"}},
      // The listing's sentence follows the list of files after an empty line.
      {"both",
       L"C:\\PF\\",
       {{{L"a.txt", 5}}, 21},
       true,
       {L"a.txt (error 5)\r\n\r\nThe folder C:\\PF\\Tandrel", L"(error 21)"}},
      {"the folder leads elsewhere",
       L"C:\\PF\\",
       {{}, file::kLeadsElsewhere},
       true,
       {L"Program Files (x86)\\Tandrel was NOT cleaned: the folder C:\\PF\\Tandrel leads "
        L"elsewhere through a link or junction.  Nothing was deleted."}},
      {"the folder's name fits twins in other cases",
       L"C:\\PF\\",
       {{}, file::kNameAmbiguous},
       true,
       {L"Program Files (x86)\\Tandrel was NOT cleaned: more than one folder fits the name "
        L"C:\\PF\\Tandrel, each in another case of letters, and none exactly.  Nothing was "
        L"deleted."}},
      {"names that look like the report's placeholders",
       L"C:\\%1\\",
       {{{L"50%2.txt", 5}}, 21},
       true,
       {L"C:\\%1\\Tandrel could not be deleted", L"\r\n50%2.txt (error 5)",
        L"C:\\%1\\Tandrel could not be read"}},
  };
  for (const ShortfallCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedApi api;
    api.folder = c.folder;
    api.deletion = c.deletion;
    // True means that the user said Yes, not that the cleaning succeeded.
    EXPECT_TRUE(OfferProgramFilesCleanup(api, kOwner));
    // Only the empty lookup stops before DeleteFiles. A folder that leads elsewhere or has an
    // ambiguous name is found out by that call, so one pattern is recorded although the report
    // says that nothing was deleted.
    EXPECT_EQ(api.patterns.size(), c.deletes ? 1U : 0U);
    ASSERT_EQ(api.boxes.size(), 2U);
    const Box& report = api.boxes[1];
    EXPECT_EQ(report.title, L"TDXRegistryWipe");
    EXPECT_EQ(report.style, kMbOk);
    EXPECT_EQ(report.owner, kOwner);
    EXPECT_NE(report.text, kCleanedText);
    // The search is case-sensitive, so "was NOT cleaned" passes.
    EXPECT_THAT(report.text, Not(HasSubstr(L"was cleaned")));
    for (const std::wstring& mention : c.mentions) {
      EXPECT_THAT(report.text, HasSubstr(mention));
    }
  }
}

// Calls CleanupReport directly on an outcome filled in by hand, since the cut depends only on the
// list of files.
TEST(CleanupOffer, ALongListOfFilesLeftIsCut) {
  CleanupOutcome outcome;
  outcome.folderFound = true;
  outcome.folder = L"C:\\PF\\Tandrel";
  for (int i = 0; i < 25; ++i) {
    outcome.deletion.notDeleted.push_back({L"file" + std::to_wstring(i) + L".bin", 5});
  }
  const std::wstring report = CleanupReport(outcome);
  // Numbering starts at 0, so file19.bin is the twentieth and last name shown; of 25 files, 5 are
  // left to count.
  EXPECT_THAT(report, HasSubstr(L"file19.bin"));
  EXPECT_THAT(report, Not(HasSubstr(L"file20.bin")));
  EXPECT_THAT(report, HasSubstr(L"... and 5 more"));
  // Twenty are named in full, with nothing more to count.
  outcome.deletion.notDeleted.resize(20);
  const std::wstring whole = CleanupReport(outcome);
  EXPECT_THAT(whole, HasSubstr(L"file19.bin (error 5)"));
  // Guards the boundary against a line such as "... and 0 more". It works only while the folder,
  // the file names and the report's fixed wording don't contain "more" themselves.
  EXPECT_THAT(whole, Not(HasSubstr(L"more")));
}

}  // namespace
}  // namespace tdx::test
