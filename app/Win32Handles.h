#pragma once
// Move-only owners of the window and GDI handles the program creates; each is released once.

#include <windows.h>

#include "handle/UniqueHandle.h"

namespace tdx::app {

struct FontTraits {
  using Type = HFONT;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type font) noexcept { ::DeleteObject(font); }
};
// A GDI font made with CreateFontIndirect.
using UniqueFont = UniqueHandle<FontTraits>;

struct WindowTraits {
  using Type = HWND;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type window) noexcept { ::DestroyWindow(window); }
};
// A top-level window. The window system may destroy the window first (the close box does);
// its window procedure then calls release() so that the handle is never destroyed twice.
using UniqueWindow = UniqueHandle<WindowTraits>;

struct ScreenDcTraits {
  using Type = HDC;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type dc) noexcept { ::ReleaseDC(nullptr, dc); }
};
// The screen's device context, for reading its metrics.
class ScreenDc final {
 public:
  ScreenDc() noexcept : dc_(::GetDC(nullptr)) {}
  [[nodiscard]] HDC get() const noexcept { return dc_.get(); }

 private:
  UniqueHandle<ScreenDcTraits> dc_;
};

}  // namespace tdx::app
