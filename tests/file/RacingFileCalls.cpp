/*
 * Passes file calls on to the system's implementation, runs the test's hooks around them, makes
 * chosen calls fail and records the names a listing returns. An injected failure sets the last
 * error and returns before the system is reached, so it leaves no handle or data behind. The part
 * count and recorded names build up on the object from call to call, and nothing here resets them.
 */
#include "RacingFileCalls.h"

#include <algorithm>
#include <cstddef>

namespace tdx::test {

namespace {
file::FileCalls& System() { return file::SystemFileCalls(); }
}  // namespace

HANDLE RacingFileCalls::CreateFileA(LPCSTR path, DWORD access, DWORD share, DWORD flags) {
  if (beforeCreateFile) {
    beforeCreateFile(path);
  }
  HANDLE file = System().CreateFileA(path, access, share, flags);
  // Read before the hook runs, since the hook may make system calls that overwrite the last error;
  // the status is put back after it.
  const DWORD status = ::GetLastError();
  if (afterCreateFile) {
    afterCreateFile(path);
  }
  ::SetLastError(successClearsError && file != INVALID_HANDLE_VALUE ? ERROR_SUCCESS : status);
  return file;
}

BOOL RacingFileCalls::GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  const BOOL done = System().GetFileInformationByHandle(file, info);
  if (done != 0 && successClearsError) {
    ::SetLastError(ERROR_SUCCESS);
  }
  return done;
}

DWORD RacingFileCalls::GetFinalPathNameByHandleW(HANDLE file, LPWSTR path, DWORD size) {
  if (finalPathFailure != ERROR_SUCCESS) {
    ::SetLastError(finalPathFailure);
    return 0;
  }
  return System().GetFinalPathNameByHandleW(file, path, size);
}

DWORD RacingFileCalls::GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer) {
  const DWORD length = System().GetFullPathNameW(path, size, buffer);
  if (length != 0 && successClearsError) {
    ::SetLastError(ERROR_SUCCESS);
  }
  return length;
}

BOOL RacingFileCalls::GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS infoClass,
                                                   LPVOID info, DWORD size) {
  if (beforeListing) {
    beforeListing();
  }
  // With failListingAfter at 1, the first part passes and raises the count to 1, the second call
  // fails and raises it to 2, and later calls pass again. Without that increment every later call
  // would fail too.
  if (failListingAfter >= 0 && listingParts == failListingAfter) {
    ++listingParts;
    ::SetLastError(listingFailure);
    return FALSE;
  }
  const BOOL done =
      System().GetFileInformationByHandleEx(file, infoClass, info, std::min(size, listingBytes));
  if (done != 0) {
    ++listingParts;
    // The buffer is walked as FILE_ID_BOTH_DIR_INFO whatever infoClass says, so callers must ask
    // for a class with that layout.
    const auto* bytes = static_cast<const std::byte*>(info);
    for (std::size_t offset = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + offset);
      // FileNameLength counts bytes and the name has no terminator: 10 bytes give 5 characters.
      listed.emplace_back(entry->FileName, entry->FileNameLength / sizeof(WCHAR));
      if (entry->NextEntryOffset == 0) {
        break;
      }
      offset += entry->NextEntryOffset;
    }
  }
  return done;
}

HANDLE RacingFileCalls::FindFirstFileExW(LPCWSTR path, WIN32_FIND_DATAW* data) {
  if (lookupFailure != ERROR_SUCCESS) {
    ::SetLastError(lookupFailure);
    return INVALID_HANDLE_VALUE;
  }
  return System().FindFirstFileExW(path, data);
}

BOOL RacingFileCalls::FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data) {
  return System().FindNextFileW(find, data);
}

BOOL RacingFileCalls::SetFileDisposition(HANDLE file, const FILE_DISPOSITION_INFO& disposition) {
  const BOOL done = System().SetFileDisposition(file, disposition);
  const DWORD status = ::GetLastError();
  // Withdrawing a deletion, with DeleteFile FALSE, does not run the hook.
  if (done != 0 && disposition.DeleteFile != FALSE && afterDisposition) {
    afterDisposition();
  }
  ::SetLastError(status);
  return done;
}

}  // namespace tdx::test
