// The start-up benchmark's floor: an empty window of the same style and size as the wiper's, with
// no controls, font, icon or caption text, built with the same compiler and flags. It ends when
// its window is closed.

#include <windows.h>

#include "ContenderWindow.h"
#include "frmRegistryWipe.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int showCommand) {
  using tdx::app::frmRegistryWipe;
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &tdx::bench::QuitOnDestroy;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = "EmptyWindow";
  ::RegisterClassExA(&windowClass);
  // The wiper's client size at 96 DPI, the benchmark's screen.
  RECT outer{0, 0, 380, 173};
  ::AdjustWindowRectEx(&outer, frmRegistryWipe::kWindowStyle, FALSE,
                       frmRegistryWipe::kWindowExStyle);
  const HWND window = ::CreateWindowExA(frmRegistryWipe::kWindowExStyle, "EmptyWindow", "",
                                        frmRegistryWipe::kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                        outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                        nullptr, instance, nullptr);
  if (window == nullptr) {
    return 1;
  }
  ::ShowWindow(window, showCommand);
  ::UpdateWindow(window);
  return tdx::bench::RunMessages();
}
