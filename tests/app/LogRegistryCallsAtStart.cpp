// Linked into a copy of TDXRegistryWipe.exe that only the tests use: when TDX_REGISTRY_CALL_LOG
// names a file, the program writes every registry call it makes to that file, one row a line, as
// the call returns (RegistryCallLog.h). A table that lacks a call, or a file that cannot be made,
// leaves the log without the rows the test looks for.

#include <windows.h>

#include <string>

#include "handle/UniqueHandle.h"
#include "support/RegistryCallLog.h"

namespace {

void WriteLine(HANDLE file, const std::string& line) {
  const std::string text = line + "\r\n";
  DWORD written = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

int StartRegistryCallLog() noexcept {
  try {
    char path[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableA("TDX_REGISTRY_CALL_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
      return 0;
    }
    // Held until the process ends; every row is written through at once.
    static tdx::UniqueFile file(::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                              CREATE_ALWAYS, FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!file) {
      return 0;
    }
    for (const std::string& name : tdx::test::LogRegistryImports()) {
      WriteLine(file.get(), "not imported: " + name);
    }
    if (!tdx::test::LogProcedureLookups()) {
      WriteLine(file.get(), "not imported: GetProcAddress");
    }
    tdx::test::SetRegistryCallSink(
        [handle = file.get()](const std::string& row) { WriteLine(handle, row); });
  } catch (...) {
    return 0;
  }
  return 0;
}

// Run by the C run-time's start-up before the program's own initialiser (.CRT$XIC), so that its
// look-up of SetDefaultDllDirectories is logged too, and before WinMain.
[[maybe_unused]] __attribute__((section(".CRT$XIB"), used)) int (
    *g_startRegistryCallLog)() noexcept = &StartRegistryCallLog;

}  // namespace
