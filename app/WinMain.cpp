// TDXRegistryWipe.exe: loads the wiper window and runs it until it is unloaded.

#include <windows.h>

#include "frmRegistryWipe.h"
#include "ui/LibMessage.h"

namespace {

// DLLs loaded at run time, by the program or by the system for it (uxtheme.dll for the window's
// theme, for one), come from the system folder only, never from beside the program, where a
// download folder may hold anything. Windows 7 has the call only with update KB2533623; without
// it the search stays the system's default.
int RestrictDllSearch() noexcept {
  using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
  const FARPROC found =
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories");
  if (found != nullptr) {
    // Through void (*)(), the cast that changes a function pointer's type without a warning.
    const auto setDefault =
        reinterpret_cast<SetDefaultDllDirectoriesCall>(reinterpret_cast<void (*)()>(found));
    setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  return 0;
}

// Run by the C run-time's start-up (a .CRT$XI initialiser), before any constructor and before
// anything is loaded at run time.
[[maybe_unused]] __attribute__((section(".CRT$XIC"),
                                used)) int (*g_restrictDllSearch)() noexcept = &RestrictDllSearch;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int showCommand) {
  try {
    tdx::app::frmRegistryWipe form(instance);
    form.Show(showCommand);
    return tdx::app::RunMessageLoop(form);
  } catch (...) {
    return tdx::ui::ShowFailure(nullptr);
  }
}
