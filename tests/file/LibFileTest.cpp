#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RacingFileCalls.h"
#include "file/LibFile.h"
#include "support/HostFiles.h"
#include "support/TestFiles.h"
#include "support/Wow64.h"
#include "text/AnsiText.h"

namespace tdx::test {
namespace {

using namespace tdx::file;

// Answers the lookup with a scripted result and text, and checks what it was handed.
class ScriptedShellFolder final : public ShellFolderApi {
 public:
  HRESULT result = S_OK;
  std::string text;  // bytes written into the buffer, NULs included

  int calls = 0;
  bool bufferWasClear = false;
  HWND owner = reinterpret_cast<HWND>(1);
  int folder = -1;
  HANDLE token = reinterpret_cast<HANDLE>(1);
  DWORD flags = 99;

  HRESULT SHGetFolderPathA(HWND ownerArg, int folderArg, HANDLE tokenArg, DWORD flagsArg,
                           LPSTR path) override {
    ++calls;
    owner = ownerArg;
    folder = folderArg;
    token = tokenArg;
    flags = flagsArg;
    bufferWasClear = std::all_of(path, path + kFolderPathSize, [](char c) { return c == '\0'; });
    std::memcpy(path, text.data(), std::min<std::size_t>(text.size(), kFolderPathSize));
    return result;
  }
};

struct LookupCase {
  const char* label;
  HRESULT result;
  std::string text;
  bool addBackslash;
  std::wstring expected;
};

TEST(GetShellFolderPath, OnlyAnOkLookupGivesTheTextUpToItsFirstNul) {
  const std::vector<LookupCase> cases = {
      {"ok, with backslash", S_OK, "C:\\Program Files", true, L"C:\\Program Files\\"},
      {"ok, without", S_OK, "C:\\Program Files", false, L"C:\\Program Files"},
      {"text after the first NUL", S_OK, std::string("C:\\X\0junk", 9), true, L"C:\\X\\"},
      {"S_FALSE, the folder does not exist", S_FALSE, "C:\\Program Files", true, L""},
      {"E_FAIL", E_FAIL, "C:\\Program Files", true, L""},
      {"E_INVALIDARG", E_INVALIDARG, "", false, L""},
      {"a full buffer", S_OK, std::string(kFolderPathSize - 1, 'a'), false,
       std::wstring(kFolderPathSize - 1, L'a')},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedShellFolder api;
    api.result = c.result;
    api.text = c.text;
    EXPECT_EQ(GetShellFolderPath(api, kCsidlProgramFiles, c.addBackslash), c.expected);
    EXPECT_EQ(api.calls, 1);
    EXPECT_TRUE(api.bufferWasClear) << "the buffer must be all NUL before the call";
    EXPECT_EQ(api.owner, nullptr);
    EXPECT_EQ(api.folder, 38);
    EXPECT_EQ(api.token, nullptr);
    EXPECT_EQ(api.flags, 0U);
  }
}

TEST(GetShellFolderPath, TheTextIsConvertedFromTheAnsiCodePage) {
  ASSERT_EQ(::GetACP(), 1252U) << "the test's bytes are Windows-1252";
  ScriptedShellFolder api;
  api.text = "C:\\Caf\xe9";
  EXPECT_EQ(GetShellFolderPath(api, 38, true), L"C:\\Caf\u00e9\\");
}

TEST(GetShellFolderPath, TheRealProgramFilesFolder) {
  // A 32-bit program on 64-bit Windows is given the folder of 32-bit programs.
  const std::wstring folder = RunsUnderWow64() ? L"C:\\Program Files (x86)" : L"C:\\Program Files";
  EXPECT_EQ(GetShellFolderPath(kCsidlProgramFiles, true), folder + L"\\");
  EXPECT_EQ(GetShellFolderPath(kCsidlProgramFiles, false), folder);
  EXPECT_TRUE(PathExists(ToAnsi(folder)));
  // A folder id the shell does not know.
  EXPECT_EQ(GetShellFolderPath(0x7F, true), L"");
}

class DeleteFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH] = {};
    ASSERT_NE(::GetTempPathA(MAX_PATH, temp), 0U);
    folder_ = std::string(temp) + "tdx-delete-files";
    RemoveAll(folder_);
    MakeFolder(folder_);
  }
  void TearDown() override { RemoveAll(folder_); }

  std::string folder_;
};

TEST_F(DeleteFilesTest, OnlyFilesMatchingThePatternGoAndFoldersAreSkipped) {
  for (const char* name : {"a.txt", "b.TXT", "c.log", "d.txt.bak"}) {
    MakeFile(folder_ + "\\" + name);
  }
  MakeFolder(folder_ + "\\sub.txt");
  MakeFile(folder_ + "\\sub.txt\\inner.txt");

  const FileDeletion result = DeleteFiles(FromAnsi(folder_) + L"\\*.txt");
  EXPECT_TRUE(result.Complete());
  EXPECT_FALSE(PathExists(folder_ + "\\a.txt"));
  EXPECT_FALSE(PathExists(folder_ + "\\b.TXT"));
  EXPECT_TRUE(PathExists(folder_ + "\\c.log"));
  EXPECT_TRUE(PathExists(folder_ + "\\d.txt.bak"));
  EXPECT_TRUE(PathExists(folder_ + "\\sub.txt\\inner.txt"));
}

TEST_F(DeleteFilesTest, AMissingFolderOrNoMatchIsNothingToDelete) {
  EXPECT_TRUE(DeleteFiles(FromAnsi(folder_) + L"\\*.*").Complete());
  MakeFile(folder_ + "\\kept.log");
  EXPECT_TRUE(DeleteFiles(FromAnsi(folder_) + L"\\*.txt").Complete());  // no file matches
  EXPECT_TRUE(PathExists(folder_ + "\\kept.log"));
  EXPECT_TRUE(DeleteFiles(FromAnsi(folder_) + L"\\missing\\*.*").Complete());
  EXPECT_FALSE(PathExists(folder_ + "\\missing"));
}

TEST_F(DeleteFilesTest, ARefusedFileIsReportedAndTheRestStillGo) {
  MakeFile(folder_ + "\\1.txt");
  MakeFile(folder_ + "\\2.txt", FILE_ATTRIBUTE_READONLY);
  MakeFile(folder_ + "\\3.txt");
  const UniqueFile held = [&] {
    MakeFile(folder_ + "\\4.txt");
    return HoldOpen(folder_ + "\\4.txt");
  }();
  MakeFile(folder_ + "\\5.txt");

  const FileDeletion result = DeleteFiles(FromAnsi(folder_) + L"\\*.*");
  EXPECT_EQ(result.listStatus, 0U);
  std::map<std::wstring, std::uint32_t> refused;
  for (const FileNotDeleted& entry : result.notDeleted) {
    refused[entry.name] = entry.status;
  }
  const std::map<std::wstring, std::uint32_t> expected = {{L"2.txt", ERROR_ACCESS_DENIED},
                                                          {L"4.txt", ERROR_SHARING_VIOLATION}};
  EXPECT_EQ(refused, expected);
  for (const char* gone : {"1.txt", "3.txt", "5.txt"}) {
    EXPECT_FALSE(PathExists(folder_ + "\\" + gone)) << gone;
  }
  EXPECT_TRUE(PathExists(folder_ + "\\2.txt"));
  EXPECT_TRUE(PathExists(folder_ + "\\4.txt"));
}

// A folder of that name in the temp folder, on the prefix's drive C:.
std::wstring InTemp(const std::wstring& name) {
  wchar_t temp[MAX_PATH] = {};
  EXPECT_NE(::GetTempPathW(MAX_PATH, temp), 0U);
  return temp + name;
}

TEST(NameMatches, WildcardsOverTheLongName) {
  struct Case {
    const wchar_t* pattern;
    const wchar_t* name;
    bool matches;
  };
  const std::vector<Case> cases = {
      {L"*.*", L"a.txt", true},
      {L"*.*", L"README", true},
      {L"*.*", L".hidden", true},
      {L"*", L"x.y.z", true},
      {L"*.txt", L"a.txt", true},
      {L"*.txt", L"B.TXT", true},
      {L"*.txt", L"a.txtold", false},
      {L"*.txt", L"a.txt~", false},
      {L"*.txt", L"txt", false},
      {L"*.txt", L".txt", true},
      {L"?.txt", L"a.txt", true},
      {L"?.txt", L"ab.txt", false},
      {L"?.txt", L".txt", false},
      {L"a*b*c", L"aXbYbZc", true},
      {L"a*b*c", L"aXbYcZ", false},
      {L"a.*", L"a", true},
      {L"a.*", L"a.b.c", true},
      {L"a.*", L"ab", false},
      {L"*.log", L"a.txt", false},
      {L"caf\u00e9.*", L"CAF\u00c9.TXT", true},
      {L"exact.txt", L"exact.txt", true},
      {L"exact.txt", L"exact.txt2", false},
      // A trailing "*" also stands for an empty rest.
      {L"a*", L"a", true},
      {L"*.txt*", L"x.txt", true},
      {L"a**", L"a", true},
      {L"a*", L"b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameMatches(c.pattern, c.name), c.matches)
        << ToAnsi(c.pattern) << " against " << ToAnsi(c.name);
  }
}

TEST_F(DeleteFilesTest, AShortNameNeverMakesAMatch) {
  const std::vector<std::string> others = {"a.txtold", "a.txt~", "verylongname.txtold", "README"};
  for (const std::string& name : others) {
    MakeFile(folder_ + "\\" + name);
  }
  MakeFile(folder_ + "\\keep.txt");
  // The system's own matching takes the 8.3 names that the prefix gives these (A~1.TXT).
  WIN32_FIND_DATAA data{};
  std::set<std::string> systemMatches;
  if (UniqueFind find(::FindFirstFileA((folder_ + "\\*.txt").c_str(), &data)); find) {
    do {
      systemMatches.insert(data.cFileName);
    } while (::FindNextFileA(find.get(), &data) != 0);
  }
  ASSERT_EQ(systemMatches.count("a.txtold"), 1U) << "the test needs short names in the prefix";

  const FileDeletion result = DeleteFiles(FromAnsi(folder_) + L"\\*.txt");

  EXPECT_TRUE(result.Complete());
  EXPECT_FALSE(PathExists(folder_ + "\\keep.txt"));
  for (const std::string& name : others) {
    EXPECT_TRUE(PathExists(folder_ + "\\" + name)) << name;
  }
  // "*.*" names every file, one without a dot too.
  EXPECT_TRUE(DeleteFiles(FromAnsi(folder_) + L"\\*.*").Complete());
  for (const std::string& name : others) {
    EXPECT_FALSE(PathExists(folder_ + "\\" + name)) << name;
  }
}

TEST_F(DeleteFilesTest, AFolderNamedByItsShortNameIsStillItself) {
  const std::string longFolder = folder_ + "\\Tandrel Program Files";
  MakeFolder(longFolder);
  MakeFile(longFolder + "\\a.txt");
  char shortFolder[MAX_PATH] = {};
  ASSERT_NE(::GetShortPathNameA(longFolder.c_str(), shortFolder, MAX_PATH), 0U);
  ASSERT_NE(std::string(shortFolder), longFolder) << "the test needs short names in the prefix";

  EXPECT_TRUE(DeleteFiles(FromAnsi(shortFolder) + L"\\*.*").Complete());
  EXPECT_FALSE(PathExists(longFolder + "\\a.txt"));
  // The drive letter in the other case: a drive's name has no case of its own.
  MakeFile(longFolder + "\\b.txt");
  std::wstring otherDrive = FromAnsi(longFolder);
  otherDrive[0] = static_cast<wchar_t>(otherDrive[0] ^ 0x20);
  EXPECT_TRUE(DeleteFiles(otherDrive + L"\\*.*").Complete()) << ToAnsi(otherDrive);
  EXPECT_FALSE(PathExists(longFolder + "\\b.txt"));
}

// The forms of a pattern that name their folder through the current folder, the current drive
// or the path parser's trimming: each names the file that the system takes it for.
TEST_F(DeleteFilesTest, APatternNamesWhatTheSystemTakesItFor) {
  const std::wstring sub = FromAnsi(folder_) + L"\\sub";
  const std::wstring drive = sub.substr(0, 2);
  ASSERT_EQ(drive[1], L':');
  const std::wstring belowDrive = sub.substr(2);
  struct Case {
    const char* label;
    std::wstring pattern;
  };
  const std::vector<Case> cases = {
      {"drive-relative, the drive's current folder", drive + L"f.txt"},
      {"drive-relative, with a wildcard", drive + L"*.txt"},
      {"drive-relative, a folder below", drive + L"..\\sub\\f.txt"},
      {"relative", L"f.txt"},
      {"relative, up and down", L"..\\sub\\*.txt"},
      {"root-relative", belowDrive + L"\\f.txt"},
      {"a trailing dot on the name, which the parser strips", sub + L"\\f.txt."},
      {"a trailing blank on the name", sub + L"\\f.txt "},
      {"a trailing dot on the folder", sub + L".\\f.txt"},
      {"verbatim", L"\\\\?\\" + sub + L"\\f.txt"},
      {"the device form", L"\\\\.\\" + sub + L"\\f.txt"},
  };
  wchar_t home[MAX_PATH] = {};
  ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH, home), 0U);
  MakeFolder(sub);
  ASSERT_NE(::SetCurrentDirectoryW(sub.c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MakeFile(sub + L"\\f.txt");
    MakeFile(sub + L"\\g.log");

    const FileDeletion result = DeleteFiles(c.pattern);

    EXPECT_TRUE(result.Complete()) << ToAnsi(c.pattern) << ": list status " << result.listStatus
                                   << ", " << result.notDeleted.size() << " not deleted";
    EXPECT_FALSE(PathExists(sub + L"\\f.txt")) << ToAnsi(c.pattern);
    EXPECT_TRUE(PathExists(sub + L"\\g.log")) << ToAnsi(c.pattern);
  }
  // From another drive, "C:f.txt" is in the folder that the environment's "=C:" names, the
  // current folder the process last had on C:.
  {
    ASSERT_NE(::SetEnvironmentVariableW((L"=" + drive).c_str(), sub.c_str()), 0);
    ASSERT_NE(::SetCurrentDirectoryW(L"Z:\\"), 0) << "the test needs a second drive";
    MakeFile(sub + L"\\f.txt");
    const FileDeletion result = DeleteFiles(drive + L"f.txt");
    EXPECT_NE(::SetCurrentDirectoryW(sub.c_str()), 0);
    EXPECT_TRUE(result.Complete());
    EXPECT_FALSE(PathExists(sub + L"\\f.txt")) << "from another drive";
  }
  // The system's matching gives a wildcard name's trailing dot or blank a meaning of its own:
  // it takes f.txt for "*.txt." and "*.txt ", but not for "*.", which stripped would be "*".
  // Such a pattern is refused, never reported complete while f.txt stands.
  for (const wchar_t* name : {L"*.txt.", L"*.txt ", L"*."}) {
    SCOPED_TRACE(ToAnsi(name));
    MakeFile(sub + L"\\f.txt");

    const FileDeletion result = DeleteFiles(sub + L"\\" + name);

    EXPECT_EQ(result.listStatus, static_cast<std::uint32_t>(ERROR_INVALID_NAME));
    EXPECT_TRUE(result.notDeleted.empty());
    EXPECT_TRUE(PathExists(sub + L"\\f.txt"));
    EXPECT_TRUE(PathExists(sub + L"\\g.log"));
  }
  EXPECT_NE(::SetCurrentDirectoryW(home), 0);
}

// Open with DELETE access and every sharing, as a process that is about to rename or delete it.
UniqueFile OpenForDeletion(const std::string& path) {
  return UniqueFile(::CreateFileA(path.c_str(), DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

TEST_F(DeleteFilesTest, AFileOpenForDeletionElsewhereIsLeftAlone) {
  // Each file is held without delete sharing from its check to its deletion, so that nobody can
  // rename it meanwhile; a handle that could already do so makes the open fail.
  MakeFile(folder_ + "\\held.txt");
  MakeFile(folder_ + "\\free.txt");
  {
    const UniqueFile file = OpenForDeletion(folder_ + "\\held.txt");
    ASSERT_TRUE(file);
    const FileDeletion result = DeleteFiles(FromAnsi(folder_) + L"\\*.*");
    ASSERT_EQ(result.notDeleted.size(), 1U);
    EXPECT_EQ(result.notDeleted[0].name, L"held.txt");
    EXPECT_EQ(result.notDeleted[0].status, static_cast<std::uint32_t>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(PathExists(folder_ + "\\free.txt"));
  }
  EXPECT_TRUE(PathExists(folder_ + "\\held.txt"));
}

TEST_F(DeleteFilesTest, AFileWhoseNameStandsAfterItsDeletionIsReported) {
  // A holder that lets others delete the file defers the deletion until it closes its handle:
  // the name stands meanwhile, so the file is not reported deleted.
  MakeFile(folder_ + "\\held.txt");
  MakeFile(folder_ + "\\free.txt");
  {
    const UniqueFile holder(::CreateFileA((folder_ + "\\held.txt").c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);
    const FileDeletion result = DeleteFiles(FromAnsi(folder_) + L"\\*.*");
    EXPECT_EQ(result.listStatus, 0U);
    ASSERT_EQ(result.notDeleted.size(), 1U);
    EXPECT_EQ(result.notDeleted[0].name, L"held.txt");
    EXPECT_EQ(result.notDeleted[0].status, kStillStands);
    EXPECT_FALSE(PathExists(folder_ + "\\free.txt"));
  }
  EXPECT_FALSE(PathExists(folder_ + "\\held.txt")) << "the deletion goes once the holder closes";
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// What another process puts in a listed file's place between the listing and the file's open.
struct ReplacementCase {
  const char* label;
  bool folder;  // an empty folder; otherwise another file of the same name
  std::uint32_t status;
};

TEST_F(DeleteFilesTest, AListedFileReplacedBeforeItsOpenStays) {
  const std::vector<ReplacementCase> cases = {
      {"an empty folder", true, ERROR_DIRECTORY},
      // Its path and name are the listed ones, but it is not the object listed.
      {"another file", false, kLeadsElsewhere},
  };
  const std::string victim = folder_ + "\\victim.txt";
  // The listed file lives on here meanwhile, so that what takes its place is another object
  // whatever file id the host would hand to a file made anew.
  const std::string moved = folder_ + "-listed-victim.txt";
  for (const ReplacementCase& c : cases) {
    SCOPED_TRACE(c.label);
    RemoveAll(victim);
    RemoveAll(moved);
    for (const char* name : {"a.txt", "victim.txt", "z.txt"}) {
      MakeFile(folder_ + "\\" + name);
    }
    RacingFileCalls calls;
    bool replaced = false;
    calls.beforeCreateFile = [&](const std::string& path) {
      if (path == victim && !replaced) {
        replaced = true;
        ASSERT_NE(::MoveFileA(victim.c_str(), moved.c_str()), 0);
        if (c.folder) {
          ASSERT_NE(::CreateDirectoryA(victim.c_str(), nullptr), 0);
        } else {
          MakeFile(victim);
        }
      }
    };

    const FileDeletion result = DeleteFiles(calls, FromAnsi(folder_) + L"\\*.*");

    ASSERT_TRUE(replaced);
    EXPECT_EQ(result.listStatus, 0U);
    ASSERT_EQ(result.notDeleted.size(), 1U);
    EXPECT_EQ(result.notDeleted[0].name, L"victim.txt");
    EXPECT_EQ(result.notDeleted[0].status, c.status);
    EXPECT_TRUE(PathExists(victim)) << "what took its place must stay";
    EXPECT_EQ(IsFolder(victim), c.folder);
    EXPECT_FALSE(PathExists(folder_ + "\\a.txt"));
    EXPECT_FALSE(PathExists(folder_ + "\\z.txt"));
    EXPECT_TRUE(PathExists(moved)) << "the listed file, moved away meanwhile, is left alone";
    RemoveAll(moved);
  }
}

TEST_F(DeleteFilesTest, TheHeldFolderCannotBeRenamedMeanwhile) {
  // Another Wine or Windows process that renames the folder needs an open for DELETE, which the
  // held handle's sharing refuses until the deletion ends.
  MakeFile(folder_ + "\\a.txt");
  const std::string file = folder_ + "\\a.txt";
  const std::string other = folder_ + "-renamed";
  RacingFileCalls calls;
  DWORD renameStatus = ERROR_SUCCESS;
  calls.beforeCreateFile = [&](const std::string& path) {
    if (path == file && ::MoveFileA(folder_.c_str(), other.c_str()) == 0) {
      renameStatus = ::GetLastError();
    }
  };

  const FileDeletion result = DeleteFiles(calls, FromAnsi(folder_) + L"\\*.*");

  EXPECT_EQ(renameStatus, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(result.Complete());
  EXPECT_FALSE(PathExists(file));
  EXPECT_FALSE(PathExists(other));
  RemoveAll(other);
}

TEST_F(DeleteFilesTest, AListingThatFailsPartwayIsNotComplete) {
  const std::vector<std::string> names = {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt", "6.txt"};
  for (const std::string& name : names) {
    MakeFile(folder_ + "\\" + name);
  }
  RacingFileCalls calls;
  calls.listingBytes = 200;    // one entry a part
  calls.failListingAfter = 5;  // "." and "..", where listed, among them

  const FileDeletion result = DeleteFiles(calls, FromAnsi(folder_) + L"\\*.*");

  EXPECT_EQ(result.listStatus, static_cast<std::uint32_t>(ERROR_NETNAME_DELETED));
  EXPECT_FALSE(result.Complete());
  EXPECT_TRUE(result.notDeleted.empty());
  // The five entries of the first listing, and those of the second, which confirms the
  // deletions: the files listed before the failure go, the others stay.
  ASSERT_GE(calls.listed.size(), 5U);
  calls.listed.resize(5);
  int deleted = 0;
  for (const std::string& name : names) {
    const bool listed =
        std::find(calls.listed.begin(), calls.listed.end(), FromAnsi(name)) != calls.listed.end();
    EXPECT_EQ(PathExists(folder_ + "\\" + name), !listed) << name << " listed: " << listed;
    deleted += listed ? 1 : 0;
  }
  EXPECT_GE(deleted, 3) << "the files listed before the failure still go";
}

// A failing call of the folder's check is reported with its own status, not a later call's.
TEST_F(DeleteFilesTest, AFailingFolderCheckReportsItsOwnStatus) {
  struct Case {
    const char* label;
    DWORD RacingFileCalls::*failure;
    DWORD status;
  };
  const std::vector<Case> cases = {
      {"the held folder's final path", &RacingFileCalls::finalPathFailure, ERROR_NOT_SUPPORTED},
      {"the lookup of the folder's names", &RacingFileCalls::lookupFailure, ERROR_NETWORK_BUSY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MakeFile(folder_ + "\\a.txt");
    RacingFileCalls calls;
    calls.*c.failure = c.status;
    calls.successClearsError = true;

    const FileDeletion result = DeleteFiles(calls, FromAnsi(folder_) + L"\\*.*");

    EXPECT_EQ(result.listStatus, c.status);
    EXPECT_TRUE(result.notDeleted.empty());
    EXPECT_TRUE(PathExists(folder_ + "\\a.txt"));
  }
}

// Host symbolic links, made by the test on the host's own file system, in a folder on the
// prefix's drive C: and in one off it. Under Wine 8 a file opened at a link, even with
// FILE_FLAG_OPEN_REPARSE_POINT, is the link's target: such a link stays and is reported. (On
// Windows the open reaches the link itself, which then goes.)
class DeleteFilesLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = InTemp(L"tdx-file-links");
    // Beside the test's own prefix, which no other run shares, and off its drive C:.
    char prefix[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableA("WINEPREFIX", prefix, MAX_PATH);
    ASSERT_TRUE(length > 0 && length < MAX_PATH) << "the test needs the Wine prefix's path";
    off_ = std::string(prefix) + "-off";
    RemoveOnHost(base_);
    ASSERT_EQ(RunOnHost("rm -rf " + ShellQuoted(off_) + " && mkdir -p " + ShellQuoted(off_) +
                        "/dir && echo far > " + ShellQuoted(off_ + "/far.txt") + " && echo in > " +
                        ShellQuoted(off_ + "/dir/in.txt")),
              0);
    MakeFolder(base_);
    MakeFolder(In(L"outside"));
    MakeFile(In(L"outside\\precious.txt"));
  }
  void TearDown() override {
    RemoveOnHost(base_);
    RunOnHost("rm -rf " + ShellQuoted(off_));
  }

  std::wstring In(const std::wstring& name) const { return base_ + L"\\" + name; }
  // A link's text, "OFF" at its start standing for the off-drive folder.
  std::string HostTarget(const std::string& text) const {
    return text.starts_with("OFF") ? off_ + text.substr(3) : text;
  }
  // The off-drive folder as the prefix sees it, through Z:.
  std::wstring Off(const std::string& name) const { return FromAnsi("Z:" + off_ + "/" + name); }

  // What stays that no deletion may touch, each file with its content.
  void ExpectOutsideIntact() const {
    EXPECT_TRUE(PathExists(In(L"outside\\precious.txt")));
    EXPECT_TRUE(PathExists(Off("far.txt")));
    EXPECT_TRUE(PathExists(Off("dir/in.txt")));
  }

  std::wstring base_;
  std::string off_;
};

struct FileLinkCase {
  const char* label;
  const wchar_t* link;  // its name in the folder
  const char* target;   // the link's text; "OFF" stands for the off-drive folder
  bool reported;        // false: the listing does not show it as a file
};

TEST_F(DeleteFilesLinksTest, ALinkInTheFolderNeverCostsItsTarget) {
  const std::vector<FileLinkCase> cases = {
      {"relative, to a file outside the folder", L"readme.txt", "../outside/precious.txt", true},
      {"absolute, to a file off the drive", L"far.txt", "OFF/far.txt", true},
      // Wine lists no link whose target is missing: there is nothing the program could delete.
      {"dangling", L"dangling.txt", "nowhere.txt", false},
      {"to a sibling that the pattern does not name", L"sibling.txt", "keep.log", true},
      // Listed as a folder, so skipped like any folder.
      {"to a folder outside", L"folder.txt", "../outside", false},
      {"to a folder off the drive", L"offdir.txt", "OFF/dir", false},
  };
  for (const FileLinkCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::wstring folder = In(L"Tandrel");
    RemoveOnHost(folder);
    MakeFolder(folder);
    MakeFile(folder + L"\\plain.txt");
    MakeFile(folder + L"\\keep.log");
    MakeHostLink(folder + L"\\" + c.link, HostTarget(c.target));

    const FileDeletion result = DeleteFiles(folder + L"\\*.txt");

    EXPECT_EQ(result.listStatus, 0U);
    EXPECT_FALSE(PathExists(folder + L"\\plain.txt"));
    EXPECT_TRUE(PathExists(folder + L"\\keep.log"));
    ExpectOutsideIntact();
    // The link went as itself, or it stayed and, when listed as a file, is reported.
    if (IsHostLink(folder + L"\\" + c.link)) {
      const std::vector<std::wstring> expected =
          c.reported ? std::vector<std::wstring>{c.link} : std::vector<std::wstring>{};
      std::vector<std::wstring> reported;
      for (const FileNotDeleted& entry : result.notDeleted) {
        reported.push_back(entry.name);
        EXPECT_EQ(entry.status, kLeadsElsewhere);
      }
      EXPECT_EQ(reported, expected);
      EXPECT_EQ(result.Complete(), !c.reported);
    } else {
      EXPECT_TRUE(result.Complete());
    }
  }
}

struct FolderLinkCase {
  const char* label;
  const wchar_t* link;     // made in the base folder
  const char* target;      // its text; "OFF" stands for the off-drive folder
  const wchar_t* pattern;  // below the base folder
  const wchar_t* victim;   // a file the link reaches, below the base folder or OFF/
};

TEST_F(DeleteFilesLinksTest, AFolderThatLeadsElsewhereIsNotEmptied) {
  const std::vector<FolderLinkCase> cases = {
      {"the folder a link to a sibling folder", L"Tandrel", "outside", L"Tandrel\\*.*",
       L"outside\\precious.txt"},
      {"the folder a link off the drive", L"Tandrel", "OFF/dir", L"Tandrel\\*.*", L"OFF/in.txt"},
      {"a link in the parent chain", L"chain", "outside", L"chain\\sub\\*.*",
       L"outside\\sub\\victim.txt"},
  };
  MakeFolder(In(L"outside\\sub"));
  MakeFile(In(L"outside\\sub\\victim.txt"));
  for (const FolderLinkCase& c : cases) {
    SCOPED_TRACE(c.label);
    MakeHostLink(In(c.link), HostTarget(c.target));
    const std::wstring victim = std::wstring(c.victim).starts_with(L"OFF/")
                                    ? Off("dir/" + ToAnsi(std::wstring(c.victim).substr(4)))
                                    : In(c.victim);
    ASSERT_TRUE(PathExists(victim));

    const FileDeletion result = DeleteFiles(In(c.pattern));

    EXPECT_FALSE(result.Complete());
    EXPECT_EQ(result.listStatus, kLeadsElsewhere);
    EXPECT_TRUE(result.notDeleted.empty());
    EXPECT_TRUE(PathExists(victim));
    ExpectOutsideIntact();
    RemoveOnHost(In(c.link));
  }
}

// Whether the host holds anything at that path below a host folder, a link whatever it points at
// included. The host's own test, since the prefix's lookup ignores case and finds a twin.
bool OnHost(const std::string& folder, const std::string& path) {
  const std::string full = ShellQuoted(folder + "/" + path);
  return RunOnHost("test -e " + full + " -o -L " + full) == 0;
}

// Names that differ only in case, made on the host, whose file system tells case apart: each is
// another object, and a link to a twin leads elsewhere.
struct CaseTwinCase {
  const char* label;
  const char* setUp;       // host commands, run in an empty folder
  const wchar_t* pattern;  // below that folder
  std::uint32_t listStatus;
  std::map<std::wstring, std::uint32_t> notDeleted;
  std::vector<std::string> stays;  // below that folder, as the disk spells them
  std::vector<std::string> gone;
};

TEST_F(DeleteFilesLinksTest, ANameInAnotherCaseIsAnotherObject) {
  const std::vector<CaseTwinCase> cases = {
      {"a file, a link to its twin in the folder of the other case",
       "mkdir clean CLEAN && echo t > CLEAN/x.txt && echo p > clean/plain.txt && "
       "ln -s ../CLEAN/x.txt clean/x.txt",
       L"clean\\*.*",
       0,
       {{L"x.txt", kLeadsElsewhere}},
       {"CLEAN/x.txt", "clean/x.txt"},
       {"clean/plain.txt"}},
      {"the folder, a link to its twin",
       "mkdir REAL && echo k > REAL/keep.txt && ln -s REAL real",
       L"real\\*.*",
       kLeadsElsewhere,
       {},
       {"REAL/keep.txt", "real"},
       {}},
      {"a parent, a link to its twin",
       "mkdir -p TOP/sub && echo k > TOP/sub/keep.txt && ln -s TOP top",
       L"top\\sub\\*.*",
       kLeadsElsewhere,
       {},
       {"TOP/sub/keep.txt"},
       {}},
      // The system's lookup ignores case where no name matches exactly.
      {"the folder named in another case than the disk's",
       "mkdir Tandrel && echo a > Tandrel/a.txt",
       L"tandrel\\*.*",
       0,
       {},
       {},
       {"Tandrel/a.txt"}},
      // Where no name matches exactly but several do in other cases, the system's lookup picks
      // whichever it lists first: none is chosen.
      {"the folder named in a third case, twins on the disk",
       "mkdir tandrel TANDREL && echo a > tandrel/a.txt && echo b > TANDREL/b.txt",
       L"Tandrel\\*.*",
       kNameAmbiguous,
       {},
       {"tandrel/a.txt", "TANDREL/b.txt"},
       {}},
      {"the folder named in a third case, a twin folder and a twin file",
       "mkdir tandrel && echo a > tandrel/a.txt && echo f > TANDREL",
       L"Tandrel\\*.*",
       kNameAmbiguous,
       {},
       {"tandrel/a.txt", "TANDREL"},
       {}},
      {"a parent named in a third case, twins on the disk",
       "mkdir -p top/sub TOP/sub && echo a > top/sub/a.txt && echo b > TOP/sub/b.txt",
       L"Top\\sub\\*.*",
       kNameAmbiguous,
       {},
       {"top/sub/a.txt", "TOP/sub/b.txt"},
       {}},
      {"the folder named exactly, its twin a folder too",
       "mkdir Tandrel tandrel && echo a > Tandrel/a.txt && echo b > tandrel/b.txt",
       L"tandrel\\*.*",
       0,
       {},
       {"Tandrel/a.txt"},
       {"tandrel/b.txt"}},
  };
  const std::wstring dir = In(L"case");
  const std::string host = HostPath(dir);
  for (const CaseTwinCase& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(RunOnHost("rm -rf " + ShellQuoted(host) + " && mkdir " + ShellQuoted(host) +
                        " && cd " + ShellQuoted(host) + " && " + c.setUp),
              0);

    const FileDeletion result = DeleteFiles(dir + L"\\" + c.pattern);

    EXPECT_EQ(result.listStatus, c.listStatus);
    std::map<std::wstring, std::uint32_t> refused;
    for (const FileNotDeleted& entry : result.notDeleted) {
      refused[entry.name] = entry.status;
    }
    EXPECT_EQ(refused, c.notDeleted);
    for (const std::string& path : c.stays) {
      EXPECT_TRUE(OnHost(host, path)) << path << " must stay";
    }
    for (const std::string& path : c.gone) {
      EXPECT_FALSE(OnHost(host, path)) << path << " must go";
    }
    ExpectOutsideIntact();
  }
  RemoveOnHost(dir);
}

// The named folder moved away on the host during the deletion, a link to another folder put in
// its place: a host process honours no sharing, so the held handle cannot stop it.
class DeleteFilesMovedTest : public DeleteFilesLinksTest {
 protected:
  void SetUp() override {
    DeleteFilesLinksTest::SetUp();
    host_ = HostPath(base_);
    for (const wchar_t* name : kNames) {
      MakeFile(In(L"outside\\") + name);
    }
  }
  // The step of the other process: the folder moved to "moved", a link to "outside" in its
  // place.
  void Move() const {
    ASSERT_EQ(RunOnHost("cd " + ShellQuoted(host_) + " && mv clean moved && ln -s outside clean"),
              0);
  }

  static constexpr const wchar_t* kNames[] = {L"1.txt", L"2.txt", L"3.txt"};
  std::string host_;
};

// When the move comes: before the listing, before the first file's open, after its checks, or
// after its deletion is set and before its handle closes. Under Wine a file goes only as its
// handle closes, and only if its path still leads to it; on Windows it goes through the handle.
enum class MoveAt { Listing, FirstOpen, FirstCheck, FirstDisposition };
struct MoveCase {
  const char* label;
  MoveAt at;
  // What is reported, where it does not hang on Wine: a held folder that a host process has
  // moved is listed, or its listing fails with 6, depending on what Wine already holds of it.
  std::optional<std::uint32_t> listStatus;
  std::optional<std::map<std::uint32_t, std::size_t>> statuses;  // how many files with each
};

TEST_F(DeleteFilesMovedTest, AFolderMovedAwayCostsNoFileOutsideAndIsReported) {
  const std::vector<MoveCase> cases = {
      {"before the listing", MoveAt::Listing, std::nullopt, std::nullopt},
      // Each open by path reaches another object than the folder lists.
      {"before the first open", MoveAt::FirstOpen, 0U, {{{kLeadsElsewhere, 3}}}},
      // The first file passed its own checks; the folder's path, asked again just before the
      // deletion, leads elsewhere: nothing more is tried.
      {"after the first file's checks", MoveAt::FirstCheck, kFolderMoved, {{{kFolderMoved, 1}}}},
      // The first file stays, its path leading elsewhere when its handle closes; the listing
      // that confirms the deletions shows it (80) or fails (6).
      {"after the first deletion is set", MoveAt::FirstDisposition, std::nullopt, std::nullopt},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.label);
    RemoveOnHost(In(L"clean"));
    RemoveOnHost(In(L"moved"));
    MakeFolder(In(L"clean"));
    for (const wchar_t* name : kNames) {
      MakeFile(In(L"clean\\") + name);
    }
    RacingFileCalls calls;
    bool moved = false;
    const auto move = [&] {
      if (!moved) {
        moved = true;
        Move();
      }
    };
    const std::string folderPath = ToAnsi(In(L"clean\\"));  // the folder, as opened
    int folderOpens = 0;
    if (c.at == MoveAt::Listing) {
      calls.beforeListing = move;
    } else if (c.at == MoveAt::FirstCheck) {
      calls.beforeCreateFile = [&](const std::string& path) {
        if (path == folderPath && ++folderOpens == 2) {  // the held open, then the first check
          move();
        }
      };
    } else if (c.at == MoveAt::FirstDisposition) {
      calls.afterDisposition = move;
    } else {
      calls.beforeCreateFile = [&](const std::string& path) {
        if (path.size() > folderPath.size() && path.starts_with(folderPath)) {
          move();
        }
      };
    }

    const FileDeletion result = DeleteFiles(calls, In(L"clean\\*.*"));

    ASSERT_TRUE(moved);
    std::map<std::uint32_t, std::size_t> statuses;
    for (const FileNotDeleted& entry : result.notDeleted) {
      ++statuses[entry.status];
    }
    if (c.listStatus) {
      EXPECT_EQ(result.listStatus, *c.listStatus);
    }
    if (c.statuses) {
      EXPECT_EQ(statuses, *c.statuses);
    }
    // Every file stands, so each is reported, or the listing's status says that not all were
    // tried or confirmed.
    EXPECT_TRUE(result.listStatus != 0 || result.notDeleted.size() == std::size(kNames))
        << "list status " << result.listStatus << ", " << result.notDeleted.size() << " reported";
    for (const wchar_t* name : kNames) {
      EXPECT_TRUE(OnHost(host_, "moved/" + ToAnsi(name))) << ToAnsi(name);
      EXPECT_TRUE(OnHost(host_, "outside/" + ToAnsi(name))) << ToAnsi(name);
    }
    ExpectOutsideIntact();
  }
  RemoveOnHost(In(L"clean"));
  RemoveOnHost(In(L"moved"));
}

// A host file name may hold "\": the final path of x/y\f reads "x\y\f", as that of the file f of
// the folder x\y would, and a link f in x\y to it passes for that file.
struct BackslashCase {
  const char* label;
  const char* name;        // the file's host name in x, "|" standing for "\"
  const char* link;        // a link to it, below x; none when empty
  const char* hostFolder;  // the pattern's folder, which also holds plain.txt
  std::wstring stays;      // the one name reported
  std::uint32_t status;
};

TEST_F(DeleteFilesLinksTest, AHostNameWithABackslashIsNoFileOfTheFolder) {
  const std::vector<BackslashCase> cases = {
      {"a link in x\\y to the file y\\f of x", "y|f", "y/f", "x/y", L"f", kLeadsElsewhere},
      {"a link in x\\y\\z to the file y\\z\\f of x", "y|z|f", "y/z/f", "x/y/z", L"f",
       kLeadsElsewhere},
      {"the file y\\f in the pattern's own folder", "y|f", "", "x", L"y\\f", ERROR_INVALID_NAME},
  };
  // Python makes the names, since a host script holds no "\": chr(92) is "\", chr(124) "|".
  const std::string python =
      "import os, sys; n = sys.argv[1].replace(chr(124), chr(92)); l = sys.argv[2]; "
      "os.makedirs(sys.argv[3]); open(os.path.join(sys.argv[3], chr(112)), mode=chr(119)).close(); "
      "open(os.path.join(chr(120), n), mode=chr(119)).close(); "
      "l and os.symlink(os.path.join(*[chr(46) * 2] * l.count(chr(47)), n), "
      "os.path.join(chr(120), l))";
  const std::wstring dir = In(L"bs");
  const std::string host = HostPath(dir);
  for (const BackslashCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string folder = c.hostFolder;
    ASSERT_EQ(
        RunOnHost("rm -rf " + ShellQuoted(host) + " && mkdir " + ShellQuoted(host) + " && cd " +
                  ShellQuoted(host) + " && python3 -c " + ShellQuoted(python) + " " +
                  ShellQuoted(c.name) + " " + ShellQuoted(c.link) + " " + ShellQuoted(folder)),
        0);
    // x holds the file whose name holds "\" and either the folder y or the plain file.
    const std::string entriesOfX = "cd " + ShellQuoted(host) + " && test $(ls x | wc -l) = ";
    ASSERT_EQ(RunOnHost(entriesOfX + "2"), 0)
        << "the test needs a host file name that holds a backslash";
    std::wstring pattern = dir + L"\\" + FromAnsi(folder) + L"\\*.*";
    std::replace(pattern.begin(), pattern.end(), L'/', L'\\');

    const FileDeletion result = DeleteFiles(pattern);

    EXPECT_EQ(result.listStatus, 0U);
    ASSERT_EQ(result.notDeleted.size(), 1U);
    EXPECT_EQ(result.notDeleted[0].name, c.stays);
    EXPECT_EQ(result.notDeleted[0].status, c.status);
    EXPECT_FALSE(OnHost(host, folder + "/p")) << "the plain file goes";
    EXPECT_EQ(RunOnHost(entriesOfX + (folder == "x" ? "1" : "2")), 0)
        << "the file " << c.name << " of x must stay";
  }
  RemoveOnHost(dir);
}

// Names that the ANSI code page cannot carry, made with the wide calls on the prefix's own drive.
// The listing's best fit of "..＼victim.txt" (U+FF3C) and "..∖victim2.txt" (U+2216) is
// "..\victim.txt": joined to the folder, it names a file beside the folder.
class DeleteFilesNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = InTemp(L"tdx-file-names");
    RemoveAll(base_);
    MakeFolder(base_);
    MakeFolder(In(L"clean"));
  }
  void TearDown() override {
    for (const wchar_t* name : {L"clean\\dot.txt.", L"clean\\blank.txt "}) {
      ::DeleteFileW(Verbatim(In(name)).c_str());
    }
    RemoveAll(base_);
  }

  std::wstring In(const std::wstring& name) const { return base_ + L"\\" + name; }
  // The path as the file system takes it, without the parser's stripping of trailing dots and
  // blanks.
  static std::wstring Verbatim(const std::wstring& path) { return L"\\\\?\\" + path; }

  std::wstring base_;
};

TEST_F(DeleteFilesNamesTest, ANameOutsideTheCodePageIsNeverJoinedIntoAPath) {
  ASSERT_FALSE(ToAnsiExact(L"\uFF3C")) << "the test needs a code page without U+FF3C";
  const std::vector<std::wstring> outside = {L"victim.txt", L"victim2.txt", L"other\\v3.txt"};
  MakeFolder(In(L"other"));
  for (const std::wstring& name : outside) {
    MakeFile(In(name));
  }
  const std::map<std::wstring, std::uint32_t> expected = {
      {L"..\uFF3Cvictim.txt", ERROR_NO_UNICODE_TRANSLATION},
      {L"..\u2216victim2.txt", ERROR_NO_UNICODE_TRANSLATION},
      {L"..\uFF3Cother\uFF3Cv3.txt", ERROR_NO_UNICODE_TRANSLATION},
      {L"\u0141inside.txt", ERROR_NO_UNICODE_TRANSLATION},  // best fit: "Linside.txt"
      {L"dot.txt.", ERROR_INVALID_NAME},                    // the parser would name "dot.txt"
      {L"blank.txt ", ERROR_INVALID_NAME},                  // and this one "blank.txt"
  };
  for (const auto& [name, status] : expected) {
    MakeFile(Verbatim(In(L"clean\\" + name)));
  }
  const std::vector<std::wstring> inside = {L"inside.txt", L"Linside.txt", L"caf\u00e9.txt",
                                            L"dot.txt", L"blank.txt"};
  for (const std::wstring& name : inside) {
    MakeFile(In(L"clean\\" + name));
  }

  const FileDeletion result = DeleteFiles(In(L"clean\\*.*"));

  EXPECT_FALSE(result.Complete());
  EXPECT_EQ(result.listStatus, 0U);
  std::map<std::wstring, std::uint32_t> refused;
  for (const FileNotDeleted& entry : result.notDeleted) {
    refused[entry.name] = entry.status;
  }
  EXPECT_EQ(refused, expected);
  for (const std::wstring& name : outside) {
    EXPECT_TRUE(PathExists(In(name))) << ToAnsi(name);
  }
  for (const std::wstring& name : inside) {
    EXPECT_FALSE(PathExists(In(L"clean\\" + name))) << ToAnsi(name);
  }
  for (const auto& [name, status] : expected) {
    EXPECT_TRUE(PathExists(Verbatim(In(L"clean\\" + name)))) << ToAnsi(name);
  }
}

TEST_F(DeleteFilesNamesTest, APatternOutsideTheCodePageDeletesNothing) {
  // Converted with a best fit, "Łdir" would be "Ldir", another folder.
  MakeFolder(In(L"\u0141dir"));
  MakeFile(In(L"\u0141dir\\a.txt"));
  MakeFolder(In(L"Ldir"));
  MakeFile(In(L"Ldir\\b.txt"));

  const FileDeletion result = DeleteFiles(In(L"\u0141dir\\*.*"));

  EXPECT_FALSE(result.Complete());
  EXPECT_EQ(result.listStatus, static_cast<std::uint32_t>(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_TRUE(result.notDeleted.empty());
  EXPECT_TRUE(PathExists(In(L"\u0141dir\\a.txt")));
  EXPECT_TRUE(PathExists(In(L"Ldir\\b.txt")));
}

}  // namespace
}  // namespace tdx::test
