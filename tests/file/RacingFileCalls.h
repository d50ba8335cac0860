#pragma once
// File calls for the tests of DeleteFiles: the system's own, with a step of the test's run just
// before or after a CreateFileA, or after a deletion is set, and a listing that fails partway.
// The steps make another process's timing certain.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "file/FileCalls.h"

namespace tdx::test {

class RacingFileCalls final : public file::FileCalls {
 public:
  // Run with the path before and after each CreateFileA.
  std::function<void(const std::string& path)> beforeCreateFile;
  std::function<void(const std::string& path)> afterCreateFile;
  // Run after each successful SetFileDisposition that sets a deletion.
  std::function<void()> afterDisposition;
  // FindNextFileW fails with listingFailure once the listing has given this many entries; never
  // when negative.
  int failListingAfter = -1;
  DWORD listingFailure = ERROR_NETNAME_DELETED;
  // The names that the listings gave (FindFirstFileExW of a path ending in "*", FindNextFileW).
  std::vector<std::wstring> listed;

  HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, DWORD flags) override;
  BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) override;
  DWORD GetFinalPathNameByHandleW(HANDLE file, LPWSTR path, DWORD size) override;
  DWORD GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer) override;
  HANDLE FindFirstFileExW(LPCWSTR path, WIN32_FIND_DATAW* data) override;
  BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data) override;
  BOOL SetFileDisposition(HANDLE file, const FILE_DISPOSITION_INFO& disposition) override;
};

}  // namespace tdx::test
