#pragma once
// Move-only owners of the window and GDI handles the program creates; each is released once.

#include <windows.h>

#include <utility>

namespace tdx::app {

// A GDI font made with CreateFontIndirect, deleted once its last user is gone.
class UniqueFont final {
 public:
  UniqueFont() noexcept = default;
  explicit UniqueFont(HFONT font) noexcept : font_(font) {}
  UniqueFont(UniqueFont&& other) noexcept : font_(std::exchange(other.font_, nullptr)) {}
  UniqueFont& operator=(UniqueFont&& other) noexcept {
    if (this != &other) {
      reset();
      font_ = std::exchange(other.font_, nullptr);
    }
    return *this;
  }
  UniqueFont(const UniqueFont&) = delete;
  UniqueFont& operator=(const UniqueFont&) = delete;
  ~UniqueFont() { reset(); }

  [[nodiscard]] HFONT get() const noexcept { return font_; }
  explicit operator bool() const noexcept { return font_ != nullptr; }

  void reset() noexcept {
    if (font_ != nullptr) {
      ::DeleteObject(std::exchange(font_, nullptr));
    }
  }

 private:
  HFONT font_ = nullptr;
};

// A top-level window. The window system may destroy the window first (the close box does);
// its window procedure then calls release() so that the handle is never destroyed twice.
class UniqueWindow final {
 public:
  UniqueWindow() noexcept = default;
  explicit UniqueWindow(HWND window) noexcept : window_(window) {}
  UniqueWindow(UniqueWindow&& other) noexcept : window_(std::exchange(other.window_, nullptr)) {}
  UniqueWindow& operator=(UniqueWindow&& other) noexcept {
    if (this != &other) {
      reset();
      window_ = std::exchange(other.window_, nullptr);
    }
    return *this;
  }
  UniqueWindow(const UniqueWindow&) = delete;
  UniqueWindow& operator=(const UniqueWindow&) = delete;
  ~UniqueWindow() { reset(); }

  [[nodiscard]] HWND get() const noexcept { return window_; }
  explicit operator bool() const noexcept { return window_ != nullptr; }

  // Gives up the handle without destroying it: the window is already gone.
  HWND release() noexcept { return std::exchange(window_, nullptr); }

  void reset() noexcept {
    if (window_ != nullptr) {
      ::DestroyWindow(std::exchange(window_, nullptr));
    }
  }

 private:
  HWND window_ = nullptr;
};

// The screen's device context, for reading its metrics; released once.
class ScreenDc final {
 public:
  ScreenDc() noexcept : dc_(::GetDC(nullptr)) {}
  ScreenDc(ScreenDc&& other) noexcept : dc_(std::exchange(other.dc_, nullptr)) {}
  ScreenDc& operator=(ScreenDc&& other) noexcept {
    if (this != &other) {
      reset();
      dc_ = std::exchange(other.dc_, nullptr);
    }
    return *this;
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  ~ScreenDc() { reset(); }

  [[nodiscard]] HDC get() const noexcept { return dc_; }

  void reset() noexcept {
    if (dc_ != nullptr) {
      ::ReleaseDC(nullptr, std::exchange(dc_, nullptr));
    }
  }

 private:
  HDC dc_ = nullptr;
};

}  // namespace tdx::app
