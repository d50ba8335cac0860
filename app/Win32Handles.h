#pragma once
// Owners of the window and GDI handles the program creates, each released once, and the scoped
// use of device contexts.

#include <windows.h>

#include "handle/UniqueHandle.h"

namespace tdx::app {

template <typename Object>
struct GdiObjectTraits {
  using Type = Object;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type object) noexcept { ::DeleteObject(object); }
};
// A GDI font made with CreateFontIndirect.
using UniqueFont = UniqueHandle<GdiObjectTraits<HFONT>>;
// A bitmap made with CreateDIBSection.
using UniqueBitmap = UniqueHandle<GdiObjectTraits<HBITMAP>>;

struct MemoryDcTraits {
  using Type = HDC;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type dc) noexcept { ::DeleteDC(dc); }
};
// A memory device context made with CreateCompatibleDC.
using UniqueMemoryDc = UniqueHandle<MemoryDcTraits>;

struct WindowTraits {
  using Type = HWND;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type window) noexcept { ::DestroyWindow(window); }
};
// A top-level window. The window system may destroy the window first (the close box does);
// its window procedure then calls release() so that the handle is never destroyed twice.
using UniqueWindow = UniqueHandle<WindowTraits>;

// The header of a 32-bit, top-down device-independent bitmap of that size.
inline BITMAPINFO TopDownRgb32(int width, int height) noexcept {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// A window's device context, or the screen's for no window, released when its scope ends.
class WindowDc final {
 public:
  explicit WindowDc(HWND window = nullptr) noexcept : window_(window), dc_(::GetDC(window)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  WindowDc(WindowDc&&) = delete;
  WindowDc& operator=(WindowDc&&) = delete;
  ~WindowDc() {
    if (dc_ != nullptr) {
      ::ReleaseDC(window_, dc_);
    }
  }
  [[nodiscard]] HDC get() const noexcept { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};
// The screen's device context, for reading its metrics.
using ScreenDc = WindowDc;

// A GDI object selected into a device context for one scope; the one it replaced comes back.
class SelectedObject final {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) noexcept
      : dc_(dc), previous_(object != nullptr ? ::SelectObject(dc, object) : nullptr) {}
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  SelectedObject(SelectedObject&&) = delete;
  SelectedObject& operator=(SelectedObject&&) = delete;
  ~SelectedObject() {
    if (previous_ != nullptr) {
      ::SelectObject(dc_, previous_);
    }
  }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace tdx::app
