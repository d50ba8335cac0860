#pragma once
// The program's one window: the warning, Wipe and Cancel. Loading it is the program's start;
// unloading it ends the program.

#include <windows.h>

#include "Layout.h"
#include "handle/UniqueHandle.h"

namespace tdx::app {

class frmRegistryWipe final {
 public:
  static constexpr const char* kClassName = "frmRegistryWipe";
  // Control IDs stay clear of IDOK and IDCANCEL, which the dialog keys Enter and Escape send.
  static constexpr int kWipeId = 101;
  static constexpr int kLabelId = 102;
  static constexpr int kCancelId = 103;
  // Fixed single border with a caption, the system menu and the close box only.
  static constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  // A task-bar entry of its own.
  static constexpr DWORD kWindowExStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
  // Plain push buttons: neither is the default button, so Enter presses the focused one.
  static constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  // Left-aligned, word-wrapped, no border, and no tab stop: the label takes no focus.
  static constexpr DWORD kLabelStyle = WS_CHILD | WS_VISIBLE | SS_LEFT;
  // How the program ends, for whoever started it and waits: 0 after the wiped message, and
  // ERROR_CANCELLED after Cancel and after a close with nothing pressed; after an error box, the
  // code that ShowFailure gives (ui/LibMessage.h).
  static constexpr int kWipedExitCode = 0;
  static constexpr int kNotWipedExitCode = ERROR_CANCELLED;

  // Creates the window, still hidden, with its controls laid out for the warning as the font
  // draws it, and runs Form_Load. Raises a RaisedError when the window system refuses the
  // window or a control; whatever was made is destroyed again.
  explicit frmRegistryWipe(HINSTANCE instance);
  frmRegistryWipe(const frmRegistryWipe&) = delete;
  frmRegistryWipe& operator=(const frmRegistryWipe&) = delete;
  frmRegistryWipe(frmRegistryWipe&&) = delete;
  frmRegistryWipe& operator=(frmRegistryWipe&&) = delete;
  ~frmRegistryWipe() { Unload(); }

  // Shows the window at the system's default position with the focus on Wipe.
  void Show(int showCommand) noexcept;
  // The window, or null once it is unloaded.
  [[nodiscard]] HWND Handle() const noexcept { return window_.get(); }

 private:
  static void RegisterWindowClass(HINSTANCE instance);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam,
                                     LPARAM lParam) noexcept;
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // WM_COMMAND: a click of Wipe or Cancel runs its handler, once for the window's life.
  void PressButton(HWND control, UINT notification);
  // DM_GETDEFID: the focused button stands in as the default button.
  [[nodiscard]] LRESULT FocusedButtonId() const noexcept;
  // WM_NEXTDLGCTL that names a control: the focus goes to it.
  static void FocusOn(HWND control) noexcept;
  // WM_NEXTDLGCTL that names none: the focus goes to the next tab stop, or the previous one.
  static void StepFocus(HWND window, bool backward) noexcept;
  // WM_ACTIVATE: the focused control kept on deactivation and given back on activation, unless
  // the window is activated while minimised.
  void Activate(HWND window, bool active, bool minimised) noexcept;
  // WM_NCDESTROY of the window's own destruction: the window and its controls are forgotten.
  void ForgetWindow(HWND window) noexcept;
  void CreateControls(HINSTANCE instance, Dpi dpi);
  HWND CreateControl(HINSTANCE instance, const char* className, const wchar_t* text, DWORD style,
                     int id, const PixelRect& rect);
  [[nodiscard]] int WarningTextHeight() const noexcept;
  void Place(const WindowLayout& layout) noexcept;
  void FocusControl() noexcept;

  void Form_Load();
  void btnWipe_Click();
  void btnCancel_Click();
  void Unload() noexcept;

  // The font outlives the controls that use it: members are destroyed in reverse order.
  UniqueFont font_;
  UniqueWindow window_;
  HWND btnWipe_ = nullptr;
  HWND Label1_ = nullptr;
  HWND btnCancel_ = nullptr;
  // The control that had the focus when the window was last deactivated.
  HWND lastFocus_ = nullptr;
  // Set when Wipe or Cancel is pressed: the window runs the handler of that one press only. That
  // handler unloads the window once its message box has been answered, so until then a second
  // press and a close both do nothing.
  bool pressed_ = false;
  // The program's exit code, once the window is unloaded.
  int exitCode_ = kNotWipedExitCode;
  // Set once the window is whole; a window destroyed before that ends no message loop.
  bool loaded_ = false;
  // Set by Unload just before it destroys the window, so that WM_DESTROY and WM_NCDESTROY are
  // told apart from the same messages sent or posted by another process, which destroy nothing.
  bool destroying_ = false;
  // Set while CreateWindowEx makes the window: a WM_NCDESTROY then is the window system taking
  // back a window that failed to be made after WM_NCCREATE gave it to the form.
  bool creating_ = false;
};

// Runs the window's message loop until the window is unloaded; returns the exit code that the
// window ended with.
int RunMessageLoop(const frmRegistryWipe& form) noexcept;

}  // namespace tdx::app
