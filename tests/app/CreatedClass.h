#pragma once
// Whether the window that a CBT hook sees about to be made is of a class: hooks that inject a
// fault into one window pick it by its class, since the window system makes windows of its own
// meanwhile (Wine an IME window during the first WM_NCCREATE).

#include <windows.h>

namespace tdx::test {

inline bool IsCreatedClass(const CBT_CREATEWNDA& create, const char* className) {
  const char* name = create.lpcs->lpszClass;
  // A class named by its atom has no text to compare.
  return HIWORD(reinterpret_cast<ULONG_PTR>(name)) != 0 && ::lstrcmpiA(name, className) == 0;
}

}  // namespace tdx::test
