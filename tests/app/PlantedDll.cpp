// A DLL that the planting test lays beside a program under the name of a DLL that Windows
// would look for there first. When anything loads it, it leaves "<its own path>.loaded" with
// one line for each loaded module whose import tables name it, so that the test can tell
// whether the program itself asked for it. It exports nothing.

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "ImportTable.h"
#include "handle/UniqueHandle.h"

namespace {

std::string ModulePath(HMODULE module) {
  char path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameA(module, path, MAX_PATH);
  return {path, length < MAX_PATH ? length : 0};
}

void LeaveMarker(HMODULE self) {
  const std::string path = ModulePath(self);
  const std::string name = path.substr(path.find_last_of('\\') + 1);
  constexpr DWORD kMaxModules = 1024;
  std::vector<HMODULE> modules(kMaxModules);
  DWORD needed = 0;
  ::EnumProcessModules(::GetCurrentProcess(), modules.data(), kMaxModules * DWORD{sizeof(HMODULE)},
                       &needed);
  modules.resize(std::min<std::size_t>(needed / sizeof(HMODULE), kMaxModules));
  std::string importers;
  for (const HMODULE module : modules) {
    if (module != self && tdx::test::Imports(module, name.c_str())) {
      importers += ModulePath(module) + "\n";
    }
  }
  const tdx::UniqueFile file(::CreateFileA((path + ".loaded").c_str(), GENERIC_WRITE, 0, nullptr,
                                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file) {
    DWORD written = 0;
    ::WriteFile(file.get(), importers.data(), static_cast<DWORD>(importers.size()), &written,
                nullptr);
  }
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    LeaveMarker(self);
  }
  return TRUE;
}
