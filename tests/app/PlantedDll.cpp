// A DLL that the planting test lays beside a program under the name of a DLL that Windows
// would look for there first. When anything loads it, it leaves "<its own path>.loaded" with
// one line for each loaded module whose import tables name it, so that the test can tell
// whether the program itself asked for it. Its exports fail harmlessly.

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

template <typename T>
const T* At(HMODULE module, DWORD rva) {
  return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(module) + rva);
}

const IMAGE_DATA_DIRECTORY& Directory(HMODULE module, int entry) {
  const auto* dos = At<IMAGE_DOS_HEADER>(module, 0);
  const auto* nt = At<IMAGE_NT_HEADERS32>(module, static_cast<DWORD>(dos->e_lfanew));
  return nt->OptionalHeader.DataDirectory[entry];
}

// Whether the module's import or delay-import table names the DLL.
bool Imports(HMODULE module, const char* dll) {
  const IMAGE_DATA_DIRECTORY& imports = Directory(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
  if (imports.VirtualAddress != 0) {
    for (const auto* d = At<IMAGE_IMPORT_DESCRIPTOR>(module, imports.VirtualAddress); d->Name != 0;
         ++d) {
      if (::lstrcmpiA(At<char>(module, d->Name), dll) == 0) {
        return true;
      }
    }
  }
  const IMAGE_DATA_DIRECTORY& delayed = Directory(module, IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT);
  if (delayed.VirtualAddress != 0) {
    for (const auto* d = At<IMAGE_DELAYLOAD_DESCRIPTOR>(module, delayed.VirtualAddress);
         d->DllNameRVA != 0; ++d) {
      if (::lstrcmpiA(At<char>(module, d->DllNameRVA), dll) == 0) {
        return true;
      }
    }
  }
  return false;
}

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
    if (module != self && Imports(module, name.c_str())) {
      importers += ModulePath(module) + "\n";
    }
  }
  const HANDLE file = ::CreateFileA((path + ".loaded").c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    ::WriteFile(file, importers.data(), static_cast<DWORD>(importers.size()), &written, nullptr);
    ::CloseHandle(file);
  }
}

DWORD Fail() {
  ::SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return 0;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    LeaveMarker(self);
  }
  return TRUE;
}

// Exported under their own names by PlantedDll.def.
// version.dll's calls, as programs and Wine's own user32 import them: no version information.
DWORD WINAPI PlantedGetFileVersionInfoSizeA(LPCSTR /*file*/, LPDWORD /*handle*/) { return Fail(); }
DWORD WINAPI PlantedGetFileVersionInfoSizeW(LPCWSTR /*file*/, LPDWORD /*handle*/) { return Fail(); }
BOOL WINAPI PlantedGetFileVersionInfoA(LPCSTR /*file*/, DWORD /*handle*/, DWORD /*size*/,
                                       LPVOID /*data*/) {
  return static_cast<BOOL>(Fail());
}
BOOL WINAPI PlantedGetFileVersionInfoW(LPCWSTR /*file*/, DWORD /*handle*/, DWORD /*size*/,
                                       LPVOID /*data*/) {
  return static_cast<BOOL>(Fail());
}
BOOL WINAPI PlantedVerQueryValueA(LPCVOID /*block*/, LPCSTR /*sub*/, LPVOID* /*buffer*/,
                                  PUINT /*length*/) {
  return static_cast<BOOL>(Fail());
}
BOOL WINAPI PlantedVerQueryValueW(LPCVOID /*block*/, LPCWSTR /*sub*/, LPVOID* /*buffer*/,
                                  PUINT /*length*/) {
  return static_cast<BOOL>(Fail());
}

// shfolder.dll's calls: no folder.
HRESULT WINAPI PlantedSHGetFolderPathA(HWND /*owner*/, int /*folder*/, HANDLE /*token*/,
                                       DWORD /*flags*/, LPSTR /*path*/) {
  return E_FAIL;
}
HRESULT WINAPI PlantedSHGetFolderPathW(HWND /*owner*/, int /*folder*/, HANDLE /*token*/,
                                       DWORD /*flags*/, LPWSTR /*path*/) {
  return E_FAIL;
}

}  // extern "C"
