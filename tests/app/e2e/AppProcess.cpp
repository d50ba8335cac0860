/*
 * Starts the program under test as a child process, tells whether and with what code it ended, and
 * terminates it on destruction if it still runs. A failed start leaves info_ zeroed, and HasExited
 * then answers true while ExitCode gives no value.
 */
#include "AppProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tdx::e2e {

std::string AppPath() {
  std::string path = TDX_APP_PATH;
  if (!path.empty() && path.front() == '/') {
    // Wine maps drive Z: to the host's root, so /build/app.exe becomes Z:\build\app.exe once the
    // slashes are turned.
    path = "Z:" + path;
  }
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

AppProcess::AppProcess() {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // The quotes keep a path with spaces together as one program name.
  std::string commandLine = "\"" + AppPath() + "\"";
  if (::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &info_) == FALSE) {
    ADD_FAILURE() << "cannot start " << commandLine << ": " << ::GetLastError();
    info_ = {};
  }
}

AppProcess::~AppProcess() {
  if (info_.hProcess != nullptr) {
    if (::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
      ::TerminateProcess(info_.hProcess, 99);
      ::WaitForSingleObject(info_.hProcess, 10000);
    }
    ::CloseHandle(info_.hProcess);
    ::CloseHandle(info_.hThread);
  }
}

bool AppProcess::HasExited() const noexcept {
  return info_.hProcess == nullptr || ::WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0;
}

std::optional<DWORD> AppProcess::ExitCode() const noexcept {
  DWORD code = 0;
  if (!HasExited() || ::GetExitCodeProcess(info_.hProcess, &code) == FALSE) {
    return std::nullopt;
  }
  return code;
}

}  // namespace tdx::e2e
