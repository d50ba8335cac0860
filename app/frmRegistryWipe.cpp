#include "frmRegistryWipe.h"

#include <exception>
#include <string>

#include "AppMessages.h"
#include "AppVersion.h"
#include "ControlFont.h"
#include "LastError.h"
#include "WaitCursor.h"
#include "WiperIdentity.h"
#include "registry/LibRegistry.h"
#include "registry/LibRegistryTDX.h"
#include "registry/SystemRegistry.h"
#include "text/AnsiText.h"
#include "ui/LibIcon.h"
#include "ui/LibMessage.h"

namespace tdx::app {
namespace {

// How a static control draws an SS_LEFT label's text.
constexpr UINT kLabelTextFormat = DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK;

// The window's outer size for a client area of that size.
SIZE OuterSize(const WindowLayout& layout) noexcept {
  RECT outer{0, 0, layout.clientWidth, layout.clientHeight};
  ::AdjustWindowRectEx(&outer, frmRegistryWipe::kWindowStyle, FALSE,
                       frmRegistryWipe::kWindowExStyle);
  return {outer.right - outer.left, outer.bottom - outer.top};
}

}  // namespace

frmRegistryWipe::frmRegistryWipe(HINSTANCE instance) {
  RegisterWindowClass(instance);

  const Dpi dpi = ScreenDpi();
  font_ = CreateControlFont(dpi.y);

  const SIZE outer = OuterSize(LayoutFor(dpi, 0));
  const std::string caption = ToAnsi(kAppName.wide.data());
  // The window procedure takes ownership of the handle as soon as the window exists.
  creating_ = true;
  const HWND window =
      ::CreateWindowExA(kWindowExStyle, kClassName, caption.c_str(), kWindowStyle, CW_USEDEFAULT,
                        CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr, instance, this);
  creating_ = false;
  if (window == nullptr) {
    RaiseLastError(L"CreateWindowEx failure");
  }
  try {
    CreateControls(instance, dpi);
    Form_Load();
  } catch (...) {
    // Destroyed now, while every member that its window procedure writes to is still alive.
    Unload();
    throw;
  }
  loaded_ = true;
}

void frmRegistryWipe::RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &frmRegistryWipe::WindowProc;
  windowClass.hInstance = instance;
  // The icon the window carries from its creation, before Form_Load sets it again.
  windowClass.hIcon = tdx::ui::LoadAppIcon(instance, SM_CXICON, SM_CYICON);
  windowClass.hIconSm = tdx::ui::LoadAppIcon(instance, SM_CXSMICON, SM_CYSMICON);
  windowClass.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  // A system colour index + 1 stands for its brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  if (::RegisterClassExA(&windowClass) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    RaiseLastError(L"RegisterClassEx failure");
  }
}

void frmRegistryWipe::CreateControls(HINSTANCE instance, Dpi dpi) {
  const WindowLayout twips = LayoutFor(dpi, 0);
  // Created in tab order, which is the order the dialog keys walk: Wipe, the label, Cancel.
  btnWipe_ = CreateControl(instance, "BUTTON", L"&Wipe", kButtonStyle, kWipeId, twips.wipe);
  Label1_ = CreateControl(instance, "STATIC", kWarningText, kLabelStyle, kLabelId, twips.label);
  btnCancel_ = CreateControl(instance, "BUTTON", L"&Cancel", kButtonStyle, kCancelId, twips.cancel);

  // A face wider than MS Sans Serif, or another DPI's, may wrap the warning to more lines than
  // the label holds: then the window grows to show every line.
  const WindowLayout fitted = LayoutFor(dpi, WarningTextHeight());
  if (fitted.clientHeight != twips.clientHeight) {
    Place(fitted);
  }
}

HWND frmRegistryWipe::CreateControl(HINSTANCE instance, const char* className, const wchar_t* text,
                                    DWORD style, int id, const PixelRect& rect) {
  const std::string ansiText = ToAnsi(text);
  // A child window's menu handle is its control ID.
  const auto controlId = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
  const HWND control =
      ::CreateWindowExA(0, className, ansiText.c_str(), style, rect.x, rect.y, rect.cx, rect.cy,
                        window_.get(), controlId, instance, nullptr);
  if (control == nullptr) {
    RaiseLastError(L"CreateWindowEx failure");
  }
  ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  return control;
}

int frmRegistryWipe::WarningTextHeight() const noexcept {
  // Measured as the label draws it: on its own device context, in its font, wrapped at words
  // within its width.
  const UniqueWindowDc dc = GetWindowDc(Label1_);
  const UniqueSelection font = SelectInto(dc.get(), font_.get());
  char text[256] = {};
  const int length = ::GetWindowTextA(Label1_, text, static_cast<int>(sizeof text));
  RECT client{};
  ::GetClientRect(Label1_, &client);
  RECT needed{0, 0, client.right, 0};
  ::DrawTextA(dc.get(), text, length, &needed, kLabelTextFormat | DT_CALCRECT);
  return needed.bottom;
}

void frmRegistryWipe::Place(const WindowLayout& layout) noexcept {
  const auto move = [](HWND control, const PixelRect& rect) {
    ::SetWindowPos(control, nullptr, rect.x, rect.y, rect.cx, rect.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  };
  move(btnWipe_, layout.wipe);
  move(Label1_, layout.label);
  move(btnCancel_, layout.cancel);
  const SIZE outer = OuterSize(layout);
  ::SetWindowPos(window_.get(), nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void frmRegistryWipe::Form_Load() {
  tdx::ui::SetAppIcon(window_.get(), true);
  const std::string caption = ToAnsi(ReadCaption());
  ::SetWindowTextA(window_.get(), caption.c_str());
}

void frmRegistryWipe::btnWipe_Click() {
  std::exception_ptr failure;
  {
    // The wipe holds the window until it ends, which for a large tree takes a while.
    const WaitCursor busy;
    try {
      tdx::reg::DeleteKeyTree(tdx::reg::SystemRegistry(), tdx::reg::kHkeyCurrentUser,
                              tdx::reg::kSettingsParentPath, tdx::reg::kSettingsKeyName);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure) {
    exitCode_ = tdx::ui::ShowFailure(window_.get(), failure);
  } else {
    tdx::ui::ShowMessage(window_.get(), kWipedMessage);
    exitCode_ = kWipedExitCode;
  }
  Unload();
}

void frmRegistryWipe::btnCancel_Click() {
  tdx::ui::ShowMessage(window_.get(), kNotWipedMessage);
  exitCode_ = kNotWipedExitCode;
  Unload();
}

void frmRegistryWipe::Unload() noexcept {
  if (window_) {
    destroying_ = true;
    window_.reset();
  }
}

void frmRegistryWipe::Show(int showCommand) noexcept {
  ::ShowWindow(window_.get(), showCommand);
  ::UpdateWindow(window_.get());
  FocusControl();
}

void frmRegistryWipe::FocusControl() noexcept {
  ::SetFocus(lastFocus_ != nullptr ? lastFocus_ : btnWipe_);
}

LRESULT CALLBACK frmRegistryWipe::WindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    auto* form = static_cast<frmRegistryWipe*>(create->lpCreateParams);
    form->window_ = UniqueWindow(window);
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<frmRegistryWipe*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (form == nullptr) {
    return ::DefWindowProcA(window, message, wParam, lParam);
  }
  try {
    return form->HandleMessage(window, message, wParam, lParam);
  } catch (...) {
    form->exitCode_ = tdx::ui::ShowFailure(window);
    form->Unload();
    return 0;
  }
}

LRESULT frmRegistryWipe::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // A control's notification carries the control in lParam and its code in the high word.
      PressButton(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    case DM_GETDEFID:
      return FocusedButtonId();
    case WM_NEXTDLGCTL:
      // With lParam set, wParam is the control to focus; without, it asks for the previous tab
      // stop when it is non-zero and for the next one when it is zero.
      if (lParam != 0) {
        FocusOn(reinterpret_cast<HWND>(wParam));
      } else {
        StepFocus(window, wParam != 0);
      }
      return 0;
    case WM_ACTIVATE:
      // The low word says whether the window is activated, the high word whether it is minimised.
      Activate(window, LOWORD(wParam) != WA_INACTIVE, HIWORD(wParam) != 0);
      return 0;
    case WM_SETFOCUS:
      FocusControl();
      return 0;
    case WM_CLOSE:
      // The close box and the system menu's Close unload the window as the buttons do. After a
      // press, the press's handler unloads it once its message box has been answered; a close
      // sent meanwhile, as another process can, would take the box down with the window before
      // the user has read it.
      if (!pressed_) {
        Unload();
      }
      return 0;
    case WM_DESTROY:
      // Only DestroyWindow in this thread destroys the window, and only Unload calls it; the
      // same message sent or posted by another process is no destruction.
      if (destroying_ && loaded_) {
        ::PostQuitMessage(exitCode_);
      }
      return 0;
    case WM_NCDESTROY:
      if (!destroying_ && !creating_) {
        // Sent or posted by another process, this message destroys nothing, and the window lives
        // on: it is not passed on, since the default handling would free the window's caption.
        return 0;
      }
      ForgetWindow(window);
      return ::DefWindowProcA(window, message, wParam, lParam);
    default:
      return ::DefWindowProcA(window, message, wParam, lParam);
  }
}

void frmRegistryWipe::PressButton(HWND control, UINT notification) {
  // Only the buttons' own clicks count; IDOK and IDCANCEL from Enter and Escape, which come from
  // no control, do nothing.
  if (notification != BN_CLICKED || control == nullptr || pressed_) {
    return;
  }
  if (control == btnWipe_) {
    pressed_ = true;
    btnWipe_Click();
  } else if (control == btnCancel_) {
    pressed_ = true;
    btnCancel_Click();
  }
}

LRESULT frmRegistryWipe::FocusedButtonId() const noexcept {
  // Enter presses the button that has the focus, as in a dialog; there is no default button.
  const HWND focus = ::GetFocus();
  if (focus != nullptr && (focus == btnWipe_ || focus == btnCancel_)) {
    return MAKELRESULT(::GetDlgCtrlID(focus), DC_HASDEFID);
  }
  return 0;
}

void frmRegistryWipe::FocusOn(HWND control) noexcept {
  if (control != nullptr) {
    ::SetFocus(control);
  }
}

void frmRegistryWipe::StepFocus(HWND window, bool backward) noexcept {
  // Tab and Shift+Tab, as the dialog keys ask for them.
  FocusOn(::GetNextDlgTabItem(window, ::GetFocus(), backward ? TRUE : FALSE));
}

void frmRegistryWipe::Activate(HWND window, bool active, bool minimised) noexcept {
  if (!active) {
    const HWND focus = ::GetFocus();
    if (focus != nullptr && ::IsChild(window, focus) != FALSE) {
      lastFocus_ = focus;
    }
  } else if (!minimised) {
    FocusControl();
  }
}

void frmRegistryWipe::ForgetWindow(HWND window) noexcept {
  ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  window_.release();
  btnWipe_ = Label1_ = btnCancel_ = lastFocus_ = nullptr;
}

int RunMessageLoop(const frmRegistryWipe& form) noexcept {
  MSG message{};
  for (;;) {
    const BOOL got = ::GetMessageA(&message, nullptr, 0, 0);
    if (got == 0) {
      return static_cast<int>(message.wParam);
    }
    if (got == -1) {
      return 1;
    }
    // The dialog keys: Tab, Enter, Space and the Alt access keys. A plain letter is left to the
    // control, so that typing W or C alone presses nothing.
    const HWND window = form.Handle();
    if (window != nullptr && message.message != WM_CHAR &&
        ::IsDialogMessageA(window, &message) != FALSE) {
      continue;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
}

}  // namespace tdx::app
