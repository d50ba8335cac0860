#include "AppProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tdx::e2e {

std::string WinePath(std::string hostPath) {
  if (!hostPath.empty() && hostPath.front() == '/') {
    // Wine maps drive Z: to the host's root by default: "/tmp/a.exe" becomes "Z:\tmp\a.exe".
    hostPath = "Z:" + hostPath;
  }
  std::replace(hostPath.begin(), hostPath.end(), '/', '\\');
  return hostPath;
}

std::string AppPath() { return WinePath(TDX_APP_PATH); }

AppProcess::AppProcess(const std::string& path, std::optional<POINT> position,
                       std::optional<WORD> showCommand) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (position) {
    startup.dwFlags |= STARTF_USEPOSITION;
    startup.dwX = static_cast<DWORD>(position->x);
    startup.dwY = static_cast<DWORD>(position->y);
  }
  if (showCommand) {
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = *showCommand;
  }
  std::string commandLine = "\"" + path + "\"";
  PROCESS_INFORMATION info{};
  if (::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &info) == FALSE) {
    ADD_FAILURE() << "cannot start " << commandLine << ": " << ::GetLastError();
    return;
  }
  const UniqueKernelHandle thread(info.hThread);
  process_.reset(info.hProcess);
  id_ = info.dwProcessId;
}

AppProcess::~AppProcess() {
  if (process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
    ::TerminateProcess(process_.get(), 99);
    ::WaitForSingleObject(process_.get(), 10000);
  }
}

bool AppProcess::HasExited() const noexcept {
  return !process_ || ::WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0;
}

std::optional<DWORD> AppProcess::ExitCode() const noexcept {
  DWORD code = 0;
  // A process still running would report STILL_ACTIVE as its code, so the end is checked first.
  if (!HasExited() || ::GetExitCodeProcess(process_.get(), &code) == FALSE) {
    return std::nullopt;
  }
  return code;
}

}  // namespace tdx::e2e
