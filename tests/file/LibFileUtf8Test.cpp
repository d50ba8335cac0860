// The deletion by pattern where the ANSI code page is UTF-8 (this program's manifest asks for it),
// as in a double-byte code page: a character of the path takes more than one byte.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "file/LibFile.h"
#include "support/TestFiles.h"

namespace tdx::file {
namespace {

using test::MakeFile;
using test::MakeFolder;
using test::PathExists;
using test::RemoveAll;

// The folder's name takes two bytes a character: a folder cut from the converted pattern at its
// length in characters would name another path, one that does not exist, and the deletion would
// report nothing to delete while every file stood.
TEST(DeleteFilesUtf8, AFolderWhoseNameTakesMoreBytesThanCharactersIsEmptied) {
  ASSERT_EQ(::GetACP(), static_cast<UINT>(CP_UTF8));
  wchar_t temp[MAX_PATH] = {};
  ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0U);
  const std::wstring folder =
      std::wstring(temp) + L"tdx-utf8-\u00c0\u00c1\u00c2\u00c3\u00c4\u00c5\u00c6\u00c7";
  RemoveAll(folder);
  MakeFolder(folder);
  MakeFile(folder + L"\\a.txt");
  MakeFile(folder + L"\\\u00e9.txt");
  MakeFile(folder + L"\\kept.log");

  const FileDeletion result = DeleteFiles(folder + L"\\*.txt");
  EXPECT_TRUE(result.Complete()) << "list status " << result.listStatus << ", "
                                 << result.notDeleted.size() << " not deleted";
  EXPECT_FALSE(PathExists(folder + L"\\a.txt"));
  EXPECT_FALSE(PathExists(folder + L"\\\u00e9.txt"));
  EXPECT_TRUE(PathExists(folder + L"\\kept.log"));
  RemoveAll(folder);
}

}  // namespace
}  // namespace tdx::file
