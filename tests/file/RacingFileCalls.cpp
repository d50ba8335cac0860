#include "RacingFileCalls.h"

#include <string_view>

namespace tdx::test {

namespace {
file::FileCalls& System() { return file::SystemFileCalls(); }
}  // namespace

HANDLE RacingFileCalls::CreateFileA(LPCSTR path, DWORD access, DWORD share, DWORD flags) {
  if (beforeCreateFile) {
    beforeCreateFile(path);
  }
  HANDLE file = System().CreateFileA(path, access, share, flags);
  const DWORD status = ::GetLastError();
  if (afterCreateFile) {
    afterCreateFile(path);
  }
  ::SetLastError(status);
  return file;
}

BOOL RacingFileCalls::GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  return System().GetFileInformationByHandle(file, info);
}

DWORD RacingFileCalls::GetFinalPathNameByHandleW(HANDLE file, LPWSTR path, DWORD size) {
  return System().GetFinalPathNameByHandleW(file, path, size);
}

DWORD RacingFileCalls::GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer) {
  return System().GetFullPathNameW(path, size, buffer);
}

HANDLE RacingFileCalls::FindFirstFileExW(LPCWSTR path, WIN32_FIND_DATAW* data) {
  HANDLE find = System().FindFirstFileExW(path, data);
  // A listing, not the lookup of one name.
  if (find != INVALID_HANDLE_VALUE && std::wstring_view(path).ends_with(L'*')) {
    listed.emplace_back(data->cFileName);
  }
  return find;
}

BOOL RacingFileCalls::FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data) {
  if (failListingAfter >= 0 && static_cast<int>(listed.size()) >= failListingAfter) {
    ::SetLastError(listingFailure);
    return FALSE;
  }
  const BOOL found = System().FindNextFileW(find, data);
  if (found != 0) {
    listed.emplace_back(data->cFileName);
  }
  return found;
}

BOOL RacingFileCalls::SetFileDisposition(HANDLE file, const FILE_DISPOSITION_INFO& disposition) {
  const BOOL done = System().SetFileDisposition(file, disposition);
  const DWORD status = ::GetLastError();
  if (done != 0 && disposition.DeleteFile != FALSE && afterDisposition) {
    afterDisposition();
  }
  ::SetLastError(status);
  return done;
}

}  // namespace tdx::test
