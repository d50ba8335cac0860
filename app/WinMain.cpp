// TDXRegistryWipe.exe: loads the wiper window and runs it until it is unloaded.

#include <windows.h>

#include <new>

#include "AppMessages.h"
#include "error/RaisedError.h"
#include "frmRegistryWipe.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int showCommand) {
  try {
    tdx::app::frmRegistryWipe form(instance);
    form.Show(showCommand);
    return tdx::app::RunMessageLoop(form);
  } catch (const tdx::RaisedError& error) {
    tdx::app::ShowMessage(nullptr, tdx::app::FormatErrorMessage(error));
  } catch (const std::bad_alloc&) {
    tdx::app::ShowOutOfMemory(nullptr);
  }
  return 1;
}
