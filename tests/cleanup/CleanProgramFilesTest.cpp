// The offer against real files in the test prefix's Program Files folder. The boxes go through
// the seam; the folder lookup and the deletion are the system's.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "cleanup/modCleanProgramfiles.h"
#include "file/LibFile.h"
#include "support/TestFiles.h"
#include "support/Wow64.h"
#include "text/AnsiText.h"

namespace tdx::test {
namespace {

using namespace tdx::cleanup;
using ::testing::HasSubstr;

// The constants of the offer are the system's own values.
static_assert(kOfferStyle == (MB_YESNO | MB_ICONERROR | MB_DEFBUTTON1));
static_assert(kMbOk == MB_OK);
static_assert(kIdYes == IDYES);

struct Box {
  std::wstring text;
  std::wstring title;
  std::uint32_t style;
};

// Real lookup and deletion; scripted answers to the boxes.
class RealFilesApi final : public CleanupApi {
 public:
  int answer = IDYES;
  bool lookupFails = false;
  std::vector<Box> boxes;
  std::vector<std::wstring> patterns;

  int ShowMessageBox(OwnerWindow, const std::wstring& text, const std::wstring& title,
                     std::uint32_t style) override {
    boxes.push_back({text, title, style});
    return boxes.size() == 1 ? answer : IDOK;
  }
  std::wstring GetShellFolderPath(int folderId, bool addBackslash) override {
    return lookupFails ? std::wstring()
                       : SystemCleanupApi().GetShellFolderPath(folderId, addBackslash);
  }
  file::FileDeletion DeleteFiles(const std::wstring& pattern) override {
    patterns.push_back(pattern);
    return SystemCleanupApi().DeleteFiles(pattern);
  }
};

class CleanProgramFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    programFiles_ = ToAnsi(file::GetShellFolderPath(file::kCsidlProgramFiles, false));
    ASSERT_FALSE(programFiles_.empty());
    tandrel_ = programFiles_ + "\\Tandrel";
    RemoveAll(tandrel_);
    MakeFolder(tandrel_);
  }
  void TearDown() override {
    RemoveAll(tandrel_);
    RemoveAll(programFiles_ + "\\Tandrel.txt");
    RemoveAll(programFiles_ + "\\TandrelOld");
    RemoveAll(programFiles_ + "\\victim.txt");
  }

  std::string In(const std::string& name) const { return tandrel_ + "\\" + name; }

  std::string programFiles_;
  std::string tandrel_;
};

TEST_F(CleanProgramFilesTest, FilesDirectlyInTandrelGoItsFoldersAndNeighboursStay) {
  for (const char* name : {"app.exe", "Tandrel.dll", "readme", "with blank.ini", "x.y.z"}) {
    MakeFile(In(name));
  }
  MakeFile(In("hidden.dat"), FILE_ATTRIBUTE_HIDDEN);
  MakeFolder(In("Sub"));
  MakeFile(In("Sub\\inner.txt"));
  MakeFolder(In("Sub.d"));
  MakeFile(In("Sub.d\\x.txt"));
  MakeFile(programFiles_ + "\\Tandrel.txt");
  MakeFolder(programFiles_ + "\\TandrelOld");
  MakeFile(programFiles_ + "\\TandrelOld\\keep.txt");

  RealFilesApi api;
  EXPECT_TRUE(OfferProgramFilesCleanup(api, nullptr));

  EXPECT_EQ(api.patterns, std::vector<std::wstring>{FromAnsi(programFiles_) + L"\\Tandrel\\*.*"});
  for (const char* name :
       {"app.exe", "Tandrel.dll", "readme", "with blank.ini", "x.y.z", "hidden.dat"}) {
    EXPECT_FALSE(PathExists(In(name))) << name;
  }
  for (const std::string& kept :
       {tandrel_, In("Sub\\inner.txt"), In("Sub.d\\x.txt"), programFiles_ + "\\Tandrel.txt",
        programFiles_ + "\\TandrelOld\\keep.txt"}) {
    EXPECT_TRUE(PathExists(kept)) << kept;
  }
  ASSERT_EQ(api.boxes.size(), 2U);
  EXPECT_EQ(api.boxes[0].text, kOfferText);
  EXPECT_EQ(api.boxes[0].title, L"Clean Program Files?");
  EXPECT_EQ(api.boxes[0].style, static_cast<std::uint32_t>(MB_YESNO | MB_ICONERROR));
  EXPECT_EQ(api.boxes[1].text, L"Program Files (x86)\\Tandrel was cleaned");
  EXPECT_EQ(api.boxes[1].title, L"TDXRegistryWipe");
  EXPECT_EQ(api.boxes[1].style, static_cast<std::uint32_t>(MB_OK));
}

TEST_F(CleanProgramFilesTest, ARefusedFileDoesNotStopTheRestAndIsReported) {
  MakeFile(In("a.txt"));
  MakeFile(In("readonly.txt"), FILE_ATTRIBUTE_READONLY);
  MakeFile(In("m.txt"));
  MakeFile(In("held.txt"));
  const UniqueFile held = HoldOpen(In("held.txt"));
  MakeFile(In("z.txt"));

  RealFilesApi api;
  EXPECT_TRUE(OfferProgramFilesCleanup(api, nullptr));

  for (const char* name : {"a.txt", "m.txt", "z.txt"}) {
    EXPECT_FALSE(PathExists(In(name))) << name;
  }
  EXPECT_TRUE(PathExists(In("readonly.txt")));
  EXPECT_TRUE(PathExists(In("held.txt")));
  ASSERT_EQ(api.boxes.size(), 2U);
  const std::wstring& report = api.boxes[1].text;
  EXPECT_THAT(report, HasSubstr(L"NOT fully cleaned"));
  EXPECT_THAT(report, HasSubstr(L"\r\nreadonly.txt (error "));
  EXPECT_THAT(report, HasSubstr(L"\r\nheld.txt (error "));
  EXPECT_THAT(report, HasSubstr(FromAnsi(tandrel_)));
  EXPECT_EQ(api.boxes[1].title, L"TDXRegistryWipe");
  EXPECT_EQ(api.boxes[1].style, static_cast<std::uint32_t>(MB_OK));
}

TEST_F(CleanProgramFilesTest, ANameThatListsAsAPathLeavesTheFileBesideTandrel) {
  // "..＼victim.txt" (U+FF3C) lists through the code page as "..\victim.txt".
  const std::wstring folder = FromAnsi(tandrel_);
  const std::wstring victim = FromAnsi(programFiles_) + L"\\victim.txt";
  MakeFile(victim);
  MakeFile(folder + L"\\..\uFF3Cvictim.txt");
  MakeFile(In("a.txt"));

  RealFilesApi api;
  EXPECT_TRUE(OfferProgramFilesCleanup(api, nullptr));

  EXPECT_TRUE(PathExists(victim));
  EXPECT_TRUE(PathExists(folder + L"\\..\uFF3Cvictim.txt"));
  EXPECT_FALSE(PathExists(In("a.txt")));
  ASSERT_EQ(api.boxes.size(), 2U);
  EXPECT_THAT(api.boxes[1].text, HasSubstr(L"NOT fully cleaned"));
  EXPECT_THAT(api.boxes[1].text, HasSubstr(L"\r\n..\uFF3Cvictim.txt (error 1113)"));
}

// On 64-bit Windows this 32-bit program is given the folder of 32-bit programs, "Program Files
// (x86)", which the confirmation names; the 64-bit programs' own Tandrel stays.
TEST_F(CleanProgramFilesTest, TheFolderIsTheOneOf32BitProgramsAndA64BitTandrelStays) {
  char x86[MAX_PATH] = {};
  ASSERT_EQ(::SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILESX86, nullptr, SHGFP_TYPE_CURRENT, x86),
            S_OK);
  EXPECT_EQ(programFiles_, x86);
  MakeFile(In("a.txt"));
  std::string nativeTandrel;
  if (RunsUnderWow64()) {
    char native[MAX_PATH] = {};
    ASSERT_GT(::GetEnvironmentVariableA("ProgramW6432", native, MAX_PATH), 0U);
    ASSERT_NE(programFiles_, native);
    nativeTandrel = std::string(native) + "\\Tandrel";
    MakeFolder(nativeTandrel);
    MakeFile(nativeTandrel + "\\keep.txt");
  }

  const CleanupOutcome outcome = CleanProgramFiles();

  EXPECT_TRUE(outcome.Complete());
  EXPECT_FALSE(PathExists(In("a.txt")));
  if (!nativeTandrel.empty()) {
    EXPECT_TRUE(PathExists(nativeTandrel + "\\keep.txt"));
    RemoveAll(nativeTandrel);
  }
}

TEST_F(CleanProgramFilesTest, AnEmptyLookupDeletesNothing) {
  MakeFile(In("a.txt"));
  RealFilesApi api;
  api.lookupFails = true;
  EXPECT_TRUE(OfferProgramFilesCleanup(api, nullptr));
  EXPECT_TRUE(api.patterns.empty());
  EXPECT_TRUE(PathExists(In("a.txt")));
  ASSERT_EQ(api.boxes.size(), 2U);
  EXPECT_THAT(api.boxes[1].text, HasSubstr(L"the Program Files folder could not be found"));
}

TEST_F(CleanProgramFilesTest, NoLeavesEveryFile) {
  MakeFile(In("a.txt"));
  RealFilesApi api;
  api.answer = IDNO;
  EXPECT_FALSE(OfferProgramFilesCleanup(api, nullptr));
  EXPECT_TRUE(PathExists(In("a.txt")));
  EXPECT_EQ(api.boxes.size(), 1U);
}

TEST_F(CleanProgramFilesTest, WithoutTheTandrelFolderThereIsNothingToDo) {
  RemoveAll(tandrel_);
  RealFilesApi api;
  EXPECT_TRUE(OfferProgramFilesCleanup(api, nullptr));
  EXPECT_FALSE(PathExists(tandrel_)) << "the folder must not be made";
  ASSERT_EQ(api.boxes.size(), 2U);
  EXPECT_EQ(api.boxes[1].text, kCleanedText);
}

TEST_F(CleanProgramFilesTest, TheSystemRoutineCleansWithoutAsking) {
  MakeFile(In("a.txt"));
  MakeFolder(In("Sub"));
  const CleanupOutcome outcome = CleanProgramFiles();
  EXPECT_TRUE(outcome.Complete());
  EXPECT_EQ(outcome.folder, FromAnsi(tandrel_));
  EXPECT_FALSE(PathExists(In("a.txt")));
  EXPECT_TRUE(PathExists(In("Sub")));
}

}  // namespace
}  // namespace tdx::test
