#pragma once
// The file-system calls that DeleteFiles makes, as one small interface: the system's calls in
// what ships; a double that makes them fail or race stands in for tests. Each has the system
// call's own arguments, result and last error.

#include <windows.h>

namespace tdx::file {

class FileCalls {
 public:
  FileCalls() = default;
  FileCalls(const FileCalls&) = delete;
  FileCalls& operator=(const FileCalls&) = delete;
  FileCalls(FileCalls&&) = delete;
  FileCalls& operator=(FileCalls&&) = delete;
  virtual ~FileCalls() = default;

  // CreateFileA with OPEN_EXISTING, no security attributes and no template.
  virtual HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, DWORD flags) = 0;
  virtual BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) = 0;
  // GetFinalPathNameByHandleW with flags 0.
  virtual DWORD GetFinalPathNameByHandleW(HANDLE file, LPWSTR path, DWORD size) = 0;
  virtual DWORD GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer) = 0;
  // GetFileInformationByHandleEx, for the listing of a held folder.
  virtual BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS infoClass,
                                            LPVOID info, DWORD size) = 0;
  // FindFirstFileExW with FindExInfoBasic and FindExSearchNameMatch.
  virtual HANDLE FindFirstFileExW(LPCWSTR path, WIN32_FIND_DATAW* data) = 0;
  virtual BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data) = 0;
  // SetFileInformationByHandle with FileDispositionInfo.
  virtual BOOL SetFileDisposition(HANDLE file, const FILE_DISPOSITION_INFO& disposition) = 0;
};

// The system's own calls.
FileCalls& SystemFileCalls();

}  // namespace tdx::file
