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

struct Box {
  OwnerWindow owner;
  std::wstring text;
  std::wstring title;
  std::uint32_t style;
};

class ScriptedApi final : public CleanupApi {
 public:
  int answer = kIdYes;
  std::wstring folder = L"C:\\Program Files (x86)\\";
  file::FileDeletion deletion;

  std::vector<Box> boxes;
  std::vector<std::pair<int, bool>> lookups;
  std::vector<std::wstring> patterns;

  int ShowMessageBox(OwnerWindow owner, const std::wstring& text, const std::wstring& title,
                     std::uint32_t style) override {
    boxes.push_back({owner, text, title, style});
    return boxes.size() == 1 ? answer : 1;  // IDOK for the report
  }
  std::wstring GetShellFolderPath(int folderId, bool addBackslash) override {
    lookups.emplace_back(folderId, addBackslash);
    return folder;
  }
  file::FileDeletion DeleteFiles(const std::wstring& pattern) override {
    patterns.push_back(pattern);
    return deletion;
  }
};

int ownerTag = 0;
OwnerWindow const kOwner = &ownerTag;

TEST(CleanupOffer, TheOfferBoxIsTheFixedYesNoBoxWithTheStopIcon) {
  EXPECT_EQ(kOfferStyle, 20U);
  EXPECT_EQ(kIdYes, 6);
  EXPECT_EQ(std::wstring(kOfferTitle), L"Clean Program Files?");
  const std::wstring first =
      L"Would you also like to clean out the TDX Program Directory?  This can clean up previous "
      L"bad un-installs and is recommended if moving to an older version from a newer one.  ";
  const std::wstring warning =
      L"WARNING!  You should only do this if you have Already used Windows to remove (Uninstall) "
      L"the TDX Software. If you have uninstalled the software already, this option is safe to "
      L"use.";
  EXPECT_EQ(std::wstring(kOfferText), first + L"\r\n\r\n" + warning);
  EXPECT_EQ(std::wstring(kCleanedText), L"Program Files (x86)\\Tandrel was cleaned");
}

TEST(CleanupOffer, NoEndsTheOfferWithNothingDone) {
  ScriptedApi api;
  api.answer = 7;  // IDNO
  EXPECT_FALSE(OfferProgramFilesCleanup(api, kOwner));
  ASSERT_EQ(api.boxes.size(), 1U);
  EXPECT_EQ(api.boxes[0].owner, kOwner);
  EXPECT_EQ(api.boxes[0].text, kOfferText);
  EXPECT_EQ(api.boxes[0].title, kOfferTitle);
  EXPECT_EQ(api.boxes[0].style, kOfferStyle);
  EXPECT_TRUE(api.lookups.empty());
  EXPECT_TRUE(api.patterns.empty());
}

TEST(CleanupOffer, YesDeletesTheFilesDirectlyInTandrelAndConfirms) {
  ScriptedApi api;
  EXPECT_TRUE(OfferProgramFilesCleanup(api, kOwner));
  EXPECT_EQ(api.lookups, (std::vector<std::pair<int, bool>>{{38, true}}));
  EXPECT_EQ(api.patterns, std::vector<std::wstring>{L"C:\\Program Files (x86)\\Tandrel\\*.*"});
  ASSERT_EQ(api.boxes.size(), 2U);
  EXPECT_EQ(api.boxes[1].owner, kOwner);
  EXPECT_EQ(api.boxes[1].text, L"Program Files (x86)\\Tandrel was cleaned");
  EXPECT_EQ(api.boxes[1].title, L"TDXRegistryWipe");
  EXPECT_EQ(api.boxes[1].style, kMbOk);
}

TEST(CleanupOffer, ConfirmationNamesTheFixedFolderWhateverWasFound) {
  ScriptedApi api;
  api.folder = L"D:\\Programme\\";
  EXPECT_TRUE(OfferProgramFilesCleanup(api, nullptr));
  EXPECT_EQ(api.patterns, std::vector<std::wstring>{L"D:\\Programme\\Tandrel\\*.*"});
  ASSERT_EQ(api.boxes.size(), 2U);
  EXPECT_EQ(api.boxes[1].text, kCleanedText);
}

// Every way the cleaning can fall short: never the confirmation, always what was left.
struct ShortfallCase {
  const char* label;
  std::wstring folder;
  file::FileDeletion deletion;
  bool deletes;                        // whether any deletion is asked for
  std::vector<std::wstring> mentions;  // texts the report must hold
};

TEST(CleanupOffer, AShortfallIsReportedInsteadOfTheConfirmation) {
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
       {L"NOT fully cleaned", L"C:\\PF\\Tandrel could not be read to its end (error 21)"}},
      {"both", L"C:\\PF\\", {{{L"a.txt", 5}}, 21}, true, {L"a.txt (error 5)", L"(error 21)"}},
  };
  for (const ShortfallCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedApi api;
    api.folder = c.folder;
    api.deletion = c.deletion;
    EXPECT_TRUE(OfferProgramFilesCleanup(api, kOwner));
    EXPECT_EQ(api.patterns.size(), c.deletes ? 1U : 0U);
    ASSERT_EQ(api.boxes.size(), 2U);
    const Box& report = api.boxes[1];
    EXPECT_EQ(report.title, L"TDXRegistryWipe");
    EXPECT_EQ(report.style, kMbOk);
    EXPECT_EQ(report.owner, kOwner);
    EXPECT_NE(report.text, kCleanedText);
    EXPECT_THAT(report.text, Not(HasSubstr(L"was cleaned")));
    for (const std::wstring& mention : c.mentions) {
      EXPECT_THAT(report.text, HasSubstr(mention));
    }
  }
}

TEST(CleanupOffer, ALongListOfFilesLeftIsCut) {
  CleanupOutcome outcome;
  outcome.folderFound = true;
  outcome.folder = L"C:\\PF\\Tandrel";
  for (int i = 0; i < 25; ++i) {
    outcome.deletion.notDeleted.push_back({L"file" + std::to_wstring(i) + L".bin", 5});
  }
  const std::wstring report = CleanupReport(outcome);
  EXPECT_THAT(report, HasSubstr(L"file19.bin"));
  EXPECT_THAT(report, Not(HasSubstr(L"file20.bin")));
  EXPECT_THAT(report, HasSubstr(L"... and 5 more"));
}

}  // namespace
}  // namespace tdx::test
