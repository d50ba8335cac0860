#pragma once
// The program under test, TDXRegistryWipe.exe, as a process of the same Wine prefix: ended and
// waited for in every case, killed if a test gives up on it.

#include <windows.h>

#include <optional>
#include <string>

#include "support/TestHandles.h"

namespace tdx::e2e {

// A host path in Wine's view of the file system.
std::string WinePath(std::string hostPath);
// The program's path in Wine's view of the file system: the build passes the host path.
std::string AppPath();

class AppProcess final {
 public:
  // Starts the program, or another build of it; a test failure when it cannot be started. A
  // position goes into its start-up information (STARTF_USEPOSITION), which the system offers to
  // the first window that it places itself; a show command too (STARTF_USESHOWWINDOW), as a
  // shortcut set to "Minimized" gives one, which the program's WinMain receives.
  explicit AppProcess(const std::string& path = AppPath(),
                      std::optional<POINT> position = std::nullopt,
                      std::optional<WORD> showCommand = std::nullopt);
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;
  AppProcess(AppProcess&&) = delete;
  AppProcess& operator=(AppProcess&&) = delete;
  ~AppProcess();

  [[nodiscard]] bool Started() const noexcept { return static_cast<bool>(process_); }
  [[nodiscard]] DWORD Id() const noexcept { return id_; }
  [[nodiscard]] bool HasExited() const noexcept;
  // The exit code once the process has ended.
  [[nodiscard]] std::optional<DWORD> ExitCode() const noexcept;

 private:
  UniqueKernelHandle process_;
  DWORD id_ = 0;
};

}  // namespace tdx::e2e
