#pragma once
// Owners of the system's handles that only the tests and the benchmarks use; the product's own
// are in handle/UniqueHandle.h.

#ifdef _WIN32

#include <windows.h>

#include <cstdint>

#include "handle/UniqueHandle.h"

namespace tdx {

// A registry key opened directly with the system's calls.
struct HkeyTraits {
  using Type = HKEY;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type key) noexcept {
    if (!IsPredefinedKey(reinterpret_cast<std::uintptr_t>(key))) {
      ::RegCloseKey(key);
    }
  }
};
using UniqueHkey = UniqueHandle<HkeyTraits>;

// A kernel object whose calls fail with a null handle: a process, a thread, a pipe, an event.
using UniqueKernelHandle = UniqueHandle<ReleaseTraits<HANDLE, &::CloseHandle>>;
// A module loaded with LoadLibraryExA, as a program or as a data file.
using UniqueModule = UniqueHandle<ReleaseTraits<HMODULE, &::FreeLibrary>>;
// A hook of SetWindowsHookExA.
using UniqueHook = UniqueHandle<ReleaseTraits<HHOOK, &::UnhookWindowsHookEx>>;

}  // namespace tdx

#endif  // _WIN32
