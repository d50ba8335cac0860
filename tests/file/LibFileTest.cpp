#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "file/LibFile.h"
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

// Names that the ANSI code page cannot carry, made with the wide calls on the prefix's own drive.
// The listing's best fit of "..＼victim.txt" (U+FF3C) and "..∖victim2.txt" (U+2216) is
// "..\victim.txt": joined to the folder, it names a file beside the folder.
class DeleteFilesNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0U);
    base_ = std::wstring(temp) + L"tdx-file-names";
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
