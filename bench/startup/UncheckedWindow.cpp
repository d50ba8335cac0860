// The start-up benchmark's second reference, the unchecked window: the wiper's window as the user
// sees it, made in the wiper's order through the same library code: the class that carries the
// icon, the window, the three controls in 13.5 pt bold at the twips layout, SetAppIcon's four
// WM_SETICON, the versioned caption, then showing it with the focus on Wipe. It leaves out the
// wiper's checks of its own work: the font's face, height and ink, and the warning's measured
// fit. Against it the cost of those checks shows; against the empty window, the cost of making
// the window what it is. It ends when its window is closed.

#include <windows.h>

#include <string>

#include "AppMessages.h"
#include "AppVersion.h"
#include "ContenderWindow.h"
#include "ControlFont.h"
#include "Layout.h"
#include "WiperIdentity.h"
#include "frmRegistryWipe.h"
#include "text/AnsiText.h"
#include "ui/LibIcon.h"

namespace {

HWND Control(HWND parent, HINSTANCE instance, const char* className, const wchar_t* text,
             DWORD style, const tdx::app::PixelRect& rect, HFONT font) {
  const HWND control =
      ::CreateWindowExA(0, className, tdx::ToAnsi(text).c_str(), style, rect.x, rect.y, rect.cx,
                        rect.cy, parent, nullptr, instance, nullptr);
  ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int showCommand) {
  using namespace tdx::app;
  constexpr DWORD kStyle = frmRegistryWipe::kWindowStyle;
  constexpr DWORD kExStyle = frmRegistryWipe::kWindowExStyle;
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &tdx::bench::QuitOnDestroy;
  windowClass.hInstance = instance;
  windowClass.hIcon = tdx::ui::LoadAppIcon(instance, SM_CXICON, SM_CYICON);
  windowClass.hIconSm = tdx::ui::LoadAppIcon(instance, SM_CXSMICON, SM_CYSMICON);
  windowClass.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = "UncheckedWindow";
  ::RegisterClassExA(&windowClass);

  const Dpi dpi = ScreenDpi();
  const LOGFONTA asked = ControlLogFont(dpi.y);
  const tdx::UniqueFont font(::CreateFontIndirectA(&asked));
  const WindowLayout layout = LayoutFor(dpi, 0);
  RECT outer{0, 0, layout.clientWidth, layout.clientHeight};
  ::AdjustWindowRectEx(&outer, kStyle, FALSE, kExStyle);
  const HWND window =
      ::CreateWindowExA(kExStyle, "UncheckedWindow", tdx::ToAnsi(tdx::kAppName.wide.data()).c_str(),
                        kStyle, CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left,
                        outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) {
    return 1;
  }
  const HWND wipe = Control(window, instance, "BUTTON", L"&Wipe", frmRegistryWipe::kButtonStyle,
                            layout.wipe, font.get());
  Control(window, instance, "STATIC", kWarningText, frmRegistryWipe::kLabelStyle, layout.label,
          font.get());
  Control(window, instance, "BUTTON", L"&Cancel", frmRegistryWipe::kButtonStyle, layout.cancel,
          font.get());
  tdx::ui::SetAppIcon(window, true);
  ::SetWindowTextA(window, tdx::ToAnsi(ReadCaption()).c_str());

  ::ShowWindow(window, showCommand);
  ::UpdateWindow(window);
  ::SetFocus(wipe);
  return tdx::bench::RunMessages();
}
