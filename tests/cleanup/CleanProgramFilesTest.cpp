// The offer against real files in the test prefix's Program Files folder. The boxes go through
// the seam; the folder lookup and the deletion are the system's.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "cleanup/modCleanProgramfiles.h"
#include "file/LibFile.h"
#include "support/HostFiles.h"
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

// One message box as the offer asked for it, kept so that a test can check it after the call.
struct Box {
  std::wstring text;
  std::wstring title;
  std::uint32_t style;
};

// Real lookup and deletion; scripted answers to the boxes.
class RealFilesApi final : public CleanupApi {
 public:
  // Given to the first box only, which is the question; later boxes get IDOK.
  int answer = IDYES;
  // Makes the folder lookup return an empty string.
  bool lookupFails = false;
  std::vector<Box> boxes;
  // The patterns passed on for deletion; empty proves that no deletion was asked for through the
  // seam.
  std::vector<std::wstring> patterns;

  int ShowMessageBox(OwnerWindow, const std::wstring& text, const std::wstring& title,
                     std::uint32_t style) override {
    boxes.push_back({text, title, style});
    // The box has already been added, so a size of 1 means that this is the first one.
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

// Gives each test a real, empty Tandrel folder and removes it afterwards, along with the
// neighbours that some tests make beside it. The paths are fixed, so two of these tests must not
// run at the same time in one prefix.
class CleanProgramFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The false asks for no trailing backslash; the joins below add their own.
    programFiles_ = ToAnsi(file::GetShellFolderPath(file::kCsidlProgramFiles, false));
    ASSERT_FALSE(programFiles_.empty());
    tandrel_ = programFiles_ + "\\Tandrel";
    RemoveAll(tandrel_);
    MakeFolder(tandrel_);
  }
  // The shape test also calls this between its cases, so it must leave the two path members set.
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

// A shape of the program folder: what is made, relative to Program Files, and what the offer's
// Yes leaves of it and reports.
struct FolderShape {
  const char* label;
  std::vector<std::wstring> goes;      // files directly in Tandrel
  std::vector<std::wstring> stays;     // files and the folders that hold them
  std::vector<std::wstring> readOnly;  // read-only files in Tandrel, which stay
  std::vector<std::wstring> held;      // files in Tandrel held open, which stay
  std::vector<std::wstring> reported;  // what the report names; nothing: the confirmation
};

// Each shape is built on disk and the offer is answered Yes; then the pattern, the files that
// went, the files that stayed and both boxes are checked.
TEST_F(CleanProgramFilesTest, YesDeletesTheFilesDirectlyInTandrelAndReportsWhatStays) {
  const FolderShape shapes[] = {
      {"files go, folders and neighbours stay",
       {L"app.exe", L"Tandrel.dll", L"readme", L"with blank.ini", L"x.y.z", L"hidden.dat"},
       {L"Tandrel\\Sub\\inner.txt", L"Tandrel\\Sub.d\\x.txt", L"Tandrel.txt",
        L"TandrelOld\\keep.txt"},
       {},
       {},
       {}},
      {"a refused file does not stop the rest",
       {L"a.txt", L"m.txt", L"z.txt"},
       {},
       {L"readonly.txt"},
       {L"held.txt"},
       {L"NOT fully cleaned", L"\r\nreadonly.txt (error 5)", L"\r\nheld.txt (error 32)"}},
      // "..＼victim.txt" (U+FF3C) lists through the code page as "..\victim.txt".
      {"a name that lists as a path leaves the file beside Tandrel",
       {L"a.txt"},
       {L"victim.txt", L"Tandrel\\..\uFF3Cvictim.txt"},
       {},
       {},
       {L"NOT fully cleaned", L"\r\n..\uFF3Cvictim.txt (error 1113)"}},
  };
  const std::wstring programFiles = FromAnsi(programFiles_) + L"\\";
  const std::wstring tandrel = programFiles + L"Tandrel\\";
  for (const FolderShape& shape : shapes) {
    SCOPED_TRACE(shape.label);
    // Clears the previous shape, or SetUp's folder on the first pass, so that no shape meets
    // another's files.
    TearDown();
    MakeFolder(tandrel_);
    for (const std::wstring& name : shape.goes) {
      // One file is hidden, to show that the deletion takes hidden files too.
      MakeFile(tandrel + name,
               name == L"hidden.dat" ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL);
    }
    for (const std::wstring& path : shape.stays) {
      // Makes the parent folders from the outside in: for Tandrel\Sub\inner.txt it finds Tandrel
      // present, then makes Tandrel\Sub. Tandrel.txt has no backslash and skips the loop. U+FF3C
      // is not a backslash in a wide string, so it stays part of the file name.
      for (std::size_t slash = path.find(L'\\'); slash != std::wstring::npos;
           slash = path.find(L'\\', slash + 1)) {
        if (!PathExists(programFiles + path.substr(0, slash))) {
          MakeFolder(programFiles + path.substr(0, slash));
        }
      }
      MakeFile(programFiles + path);
    }
    for (const std::wstring& name : shape.readOnly) {
      MakeFile(tandrel + name, FILE_ATTRIBUTE_READONLY);
    }
    // Must outlive the offer: these handles cause the sharing violation, error 32, that the report
    // is expected to name. They close at the end of the pass, before the next TearDown removes the
    // files.
    std::vector<UniqueFile> held;
    for (const std::wstring& name : shape.held) {
      MakeFile(tandrel + name);
      held.push_back(HoldOpen(ToAnsi(tandrel + name)));
    }

    RealFilesApi api;
    // Yes gives true in every shape, also where files were refused.
    EXPECT_TRUE(OfferProgramFilesCleanup(api, nullptr));

    // One request covers everything: *.* also matches names without a dot, such as readme.
    EXPECT_EQ(api.patterns, std::vector<std::wstring>{tandrel + L"*.*"});
    for (const std::wstring& name : shape.goes) {
      EXPECT_FALSE(PathExists(tandrel + name)) << ToAnsi(name);
    }
    for (const auto* kept : {&shape.readOnly, &shape.held}) {
      for (const std::wstring& name : *kept) {
        EXPECT_TRUE(PathExists(tandrel + name)) << ToAnsi(name);
      }
    }
    for (const std::wstring& path : shape.stays) {
      EXPECT_TRUE(PathExists(programFiles + path)) << ToAnsi(path);
    }
    ASSERT_EQ(api.boxes.size(), 2U);
    EXPECT_EQ(api.boxes[0].title, L"Clean Program Files?");
    // MB_DEFBUTTON1 is zero, so leaving it out here still matches kOfferStyle.
    EXPECT_EQ(api.boxes[0].style, static_cast<std::uint32_t>(MB_YESNO | MB_ICONERROR));
    const Box& report = api.boxes[1];
    EXPECT_EQ(report.title, L"TDXRegistryWipe");
    EXPECT_EQ(report.style, static_cast<std::uint32_t>(MB_OK));
    if (shape.reported.empty()) {
      EXPECT_EQ(report.text, L"Program Files (x86)\\Tandrel was cleaned");
    }
    // Fragments are looked for, so the order in which refused files are listed does not matter.
    // The leading \r\n demands that each name starts a line of its own.
    for (const std::wstring& text : shape.reported) {
      EXPECT_THAT(report.text, HasSubstr(text));
    }
    if (!shape.reported.empty()) {
      EXPECT_THAT(report.text, HasSubstr(FromAnsi(tandrel_)));
    }
  }
}

// On 64-bit Windows this 32-bit program is given the folder of 32-bit programs, "Program Files
// (x86)", which the confirmation names; the 64-bit programs' own Tandrel stays.
// What the host holds in place of Tandrel: a link to a sibling folder, to its case twin (the
// host's file system tells case apart), a real folder in another case, which the system's
// lookup finds, or two such twins, of which the lookup would pick whichever it lists first.
struct TandrelShape {
  const char* label;
  const char* setUp;               // host commands, run in the program-files folder
  std::vector<const char*> files;  // files that the shape puts beside or in place of Tandrel
  const wchar_t* reported;         // what the report says; none: the files go, confirmed
};

TEST_F(CleanProgramFilesTest, ATandrelFolderThatIsAHostLinkIsNotEmptied) {
  const TandrelShape shapes[] = {
      {"a link to another folder",
       "mkdir TandrelOld && echo k > TandrelOld/keep.dll && "
       "ln -s TandrelOld Tandrel",
       {"TandrelOld/keep.dll"},
       L"Tandrel leads elsewhere through a link or junction."},
      {"a link to its case twin",
       "mkdir TANDREL && echo k > TANDREL/other-product.dll && "
       "ln -s TANDREL Tandrel",
       {"TANDREL/other-product.dll"},
       L"Tandrel leads elsewhere through a link or junction."},
      {"a real folder in another case",
       "mkdir TANDREL && echo k > TANDREL/app.dll",
       {"TANDREL/app.dll"},
       nullptr},
      {"twins in other cases, none exactly Tandrel",
       "mkdir tandrel TANDREL && echo k > tandrel/a.dll && echo k > TANDREL/b.dll",
       {"tandrel/a.dll", "TANDREL/b.dll"},
       L"more than one folder fits the name"},
  };
  const std::string host = HostPath(FromAnsi(programFiles_));
  for (const TandrelShape& shape : shapes) {
    SCOPED_TRACE(shape.label);
    const std::string clear =
        "cd " + ShellQuoted(host) + " && rm -rf Tandrel TANDREL tandrel TandrelOld";
    ASSERT_EQ(RunOnHost(clear + " && " + shape.setUp), 0);

    RealFilesApi api;
    EXPECT_TRUE(OfferProgramFilesCleanup(api, nullptr));

    // The host's own test: the prefix's lookup ignores case.
    for (const char* file : shape.files) {
      EXPECT_EQ(RunOnHost("test -e " + ShellQuoted(host + "/" + file)) == 0,
                shape.reported != nullptr)
          << file;
    }
    ASSERT_EQ(api.boxes.size(), 2U);
    if (shape.reported == nullptr) {
      EXPECT_EQ(api.boxes.back().text, kCleanedText);
    } else {
      EXPECT_THAT(api.boxes.back().text, HasSubstr(shape.reported));
      EXPECT_THAT(api.boxes.back().text, HasSubstr(L"Nothing was deleted."));
    }
    // Removed on the host: the Windows calls would follow the link.
    ASSERT_EQ(RunOnHost(clear), 0);
  }
}

// The expected folder is asked of the shell directly. Under WOW64 a second Tandrel is made in the
// 64-bit folder that ProgramW6432 names; otherwise nativeTandrel stays empty and that half of the
// test is skipped.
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
    // If both were the same folder, keep.txt would lie in the one being cleaned and prove nothing.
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
    // TearDown only knows the folder in programFiles_, so this one is removed here.
    RemoveAll(nativeTandrel);
  }
}

// Without a folder name no pattern may be formed, since "\Tandrel\*.*" alone would point at the
// root of the current drive. The offer still returns true, and the second box gives the reason.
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

// No ends the offer after the question: it returns false and shows no report.
TEST_F(CleanProgramFilesTest, NoLeavesEveryFile) {
  MakeFile(In("a.txt"));
  RealFilesApi api;
  api.answer = IDNO;
  EXPECT_FALSE(OfferProgramFilesCleanup(api, nullptr));
  EXPECT_TRUE(PathExists(In("a.txt")));
  EXPECT_EQ(api.boxes.size(), 1U);
}

// An absent folder counts as cleaned, so the report is the same text as after a full success.
TEST_F(CleanProgramFilesTest, WithoutTheTandrelFolderThereIsNothingToDo) {
  RemoveAll(tandrel_);
  RealFilesApi api;
  EXPECT_TRUE(OfferProgramFilesCleanup(api, nullptr));
  EXPECT_FALSE(PathExists(tandrel_)) << "the folder must not be made";
  ASSERT_EQ(api.boxes.size(), 2U);
  EXPECT_EQ(api.boxes[1].text, kCleanedText);
}

// CleanProgramFiles takes no CleanupApi and hands its result back as an outcome instead of a box.
// A subfolder that stays does not make the outcome incomplete.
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
