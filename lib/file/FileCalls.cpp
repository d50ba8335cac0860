// The system's own file calls, behind FileCalls.

#include "file/FileCalls.h"

namespace tdx::file {
namespace {

class Kernel32Calls final : public FileCalls {
 public:
  HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, DWORD flags) override {
    return ::CreateFileA(path, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
  }
  BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) override {
    return ::GetFileInformationByHandle(file, info);
  }
  DWORD GetFinalPathNameByHandleW(HANDLE file, LPWSTR path, DWORD size) override {
    return ::GetFinalPathNameByHandleW(file, path, size, 0);
  }
  DWORD GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer) override {
    return ::GetFullPathNameW(path, size, buffer, nullptr);
  }
  BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS infoClass, LPVOID info,
                                    DWORD size) override {
    return ::GetFileInformationByHandleEx(file, infoClass, info, size);
  }
  HANDLE FindFirstFileExW(LPCWSTR path, WIN32_FIND_DATAW* data) override {
    return ::FindFirstFileExW(path, FindExInfoBasic, data, FindExSearchNameMatch, nullptr, 0);
  }
  BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data) override {
    return ::FindNextFileW(find, data);
  }
  BOOL SetFileDisposition(HANDLE file, const FILE_DISPOSITION_INFO& disposition) override {
    FILE_DISPOSITION_INFO copy = disposition;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &copy, sizeof copy);
  }
};

}  // namespace

FileCalls& SystemFileCalls() {
  static Kernel32Calls calls;
  return calls;
}

}  // namespace tdx::file
