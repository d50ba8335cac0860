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
  // Run before each part of a held folder's listing.
  std::function<void()> beforeListing;
  // A held folder's listing is given in parts of at most listingBytes, and its call fails once
  // with listingFailure after it has given failListingAfter parts; never when that is negative.
  DWORD listingBytes = MAXDWORD;
  int failListingAfter = -1;
  DWORD listingFailure = ERROR_NETNAME_DELETED;
  int listingParts = 0;
  // When not ERROR_SUCCESS, each GetFinalPathNameByHandleW, or each FindFirstFileExW, fails with
  // it.
  DWORD finalPathFailure = ERROR_SUCCESS;
  DWORD lookupFailure = ERROR_SUCCESS;
  // Whether a CreateFileA, GetFullPathNameW or GetFileInformationByHandle that succeeds sets the
  // last error to 0, as a system call that succeeds may: a status read after a later call then
  // shows.
  bool successClearsError = false;
  // The names that the held folders' listings gave.
  std::vector<std::wstring> listed;

  HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, DWORD flags) override;
  BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) override;
  DWORD GetFinalPathNameByHandleW(HANDLE file, LPWSTR path, DWORD size) override;
  DWORD GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer) override;
  BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS infoClass, LPVOID info,
                                    DWORD size) override;
  HANDLE FindFirstFileExW(LPCWSTR path, WIN32_FIND_DATAW* data) override;
  BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data) override;
  BOOL SetFileDisposition(HANDLE file, const FILE_DISPOSITION_INFO& disposition) override;
};

}  // namespace tdx::test
