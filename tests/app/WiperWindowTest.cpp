// The wiper window made in this process from the program's own code, at the screen DPI that
// the test run sets (TDX_DPI): the font its controls carry and how heavily it draws, a window
// whose control cannot be made, a window destroyed once however it ends, the focus kept across
// deactivation, and the wait cursor of the wipe. The warning's fit in the label is read from the
// screen by the end-to-end tests.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ControlFont.h"
#include "CreatedClass.h"
#include "ImportTable.h"
#include "Layout.h"
#include "WaitCursor.h"
#include "error/RaisedError.h"
#include "frmRegistryWipe.h"
#include "handle/UniqueHandle.h"
#include "support/Raised.h"
#include "support/TestHandles.h"

namespace tdx::app {
namespace {

HINSTANCE Instance() { return ::GetModuleHandleA(nullptr); }

BOOL CALLBACK CollectChild(HWND child, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
  return TRUE;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  ::EnumChildWindows(parent, &CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

struct FontSeen {
  std::string face;
  TEXTMETRICA metrics{};
};

FontSeen FontOf(HWND control) {
  FontSeen seen;
  const auto font = reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0));
  const UniqueWindowDc dc = GetWindowDc(control);
  const UniqueSelection selected = SelectInto(dc.get(), font);
  char face[LF_FACESIZE] = {};
  ::GetTextFaceA(dc.get(), LF_FACESIZE, face);
  seen.face = face;
  ::GetTextMetricsA(dc.get(), &seen.metrics);
  return seen;
}

// A font as the screen draws it: its face and metrics, and its ink beside its regular's.
struct Drawn {
  std::string face;
  TEXTMETRICA metrics{};
  Ink bold;
  Ink regular;
};

Drawn Draw(HFONT font) {
  Drawn drawn;
  const UniqueWindowDc screen = GetWindowDc();
  const UniqueSelection selected = SelectInto(screen.get(), font);
  char face[LF_FACESIZE] = {};
  ::GetTextFaceA(screen.get(), LF_FACESIZE, face);
  drawn.face = face;
  ::GetTextMetricsA(screen.get(), &drawn.metrics);
  const UniqueFont regular = RegularOf(screen.get());
  drawn.bold = InkOf(font);
  drawn.regular = InkOf(regular.get());
  return drawn;
}

double MeanRun(const Ink& ink) {
  return ink.runs > 0 ? static_cast<double>(ink.pixels) / static_cast<double>(ink.runs) : 0.0;
}

long SinglePercent(const Ink& ink) {
  return ink.runs > 0 ? 100 * ink.singlePixelRuns / ink.runs : 0;
}

void PrintInk(const char* asked, const Drawn& drawn) {
  std::printf(
      "%d DPI: \"%s\" gives \"%s\", character height %ld, weight %ld; bold %ld px of ink in %ld "
      "runs (%ld %% one pixel wide, mean %.2f px), regular %ld px in %ld runs (%ld %%, mean "
      "%.2f px): bold/regular mean run %.2f\n",
      ScreenDpi().y, asked, drawn.face.c_str(),
      drawn.metrics.tmHeight - drawn.metrics.tmInternalLeading, drawn.metrics.tmWeight,
      drawn.bold.pixels, drawn.bold.runs, SinglePercent(drawn.bold), MeanRun(drawn.bold),
      drawn.regular.pixels, drawn.regular.runs, SinglePercent(drawn.regular),
      MeanRun(drawn.regular), MeanRun(drawn.bold) / std::max(MeanRun(drawn.regular), 0.01));
}

bool QuitPending() {
  MSG message{};
  return ::PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

// The screen DPI that the test run sets for this variant.
int RunDpi() {
  const char* dpi = std::getenv("TDX_DPI");
  return dpi != nullptr ? std::atoi(dpi) : 0;
}

TEST(WiperWindow, ControlsCarryTheHeightAndWeightOf13Point5Bold) {
  // 13.5 points of character height at each DPI that the test run sets.
  const std::map<int, long> heights = {{96, 18}, {120, 23}, {144, 27}};
  const int dpi = RunDpi();
  ASSERT_EQ(heights.count(dpi), 1U) << "TDX_DPI is " << dpi;
  const frmRegistryWipe form(Instance());
  const std::vector<HWND> controls = Children(form.Handle());
  ASSERT_EQ(controls.size(), 3U);
  const auto shared = ::SendMessageA(controls.front(), WM_GETFONT, 0, 0);
  EXPECT_NE(shared, 0);
  for (const HWND control : controls) {
    EXPECT_EQ(::SendMessageA(control, WM_GETFONT, 0, 0), shared) << "one font for all three";
    const FontSeen font = FontOf(control);
    EXPECT_EQ(font.metrics.tmHeight - font.metrics.tmInternalLeading, heights.at(dpi)) << font.face;
    EXPECT_EQ(font.metrics.tmWeight, FW_BOLD) << font.face;
    EXPECT_EQ(font.metrics.tmItalic, 0);
    EXPECT_EQ(font.metrics.tmUnderlined, 0);
    EXPECT_EQ(font.metrics.tmStruckOut, 0);
  }
  const FontSeen font = FontOf(controls.front());
  std::printf("%d DPI: the controls' face is \"%s\", %ld px high, character height %ld px\n", dpi,
              font.face.c_str(), font.metrics.tmHeight,
              font.metrics.tmHeight - font.metrics.tmInternalLeading);
}

TEST(WiperWindow, ControlsDrawBolderThanTheirFacesRegular) {
  const frmRegistryWipe form(Instance());
  const std::vector<HWND> controls = Children(form.Handle());
  ASSERT_FALSE(controls.empty());
  const auto font = reinterpret_cast<HFONT>(::SendMessageA(controls.front(), WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  const Drawn drawn = Draw(font);
  PrintInk("the controls' font", drawn);
  ASSERT_GT(drawn.regular.runs, 0) << drawn.face;
  // Wider stems: more ink per run across a row, and fewer runs only one pixel wide.
  EXPECT_TRUE(DrawsHeavier(drawn.bold, drawn.regular)) << drawn.face;
  EXPECT_LT(drawn.bold.singlePixelRuns * drawn.regular.runs,
            drawn.regular.singlePixelRuns * drawn.bold.runs)
      << drawn.face;
}

// The faces that this prefix offers at 13.5 points: each passes the window's font check
// exactly when it has that height and weight and its bold draws heavier than its regular. Wine's
// Tahoma Bold reports weight 700 and draws the regular's pixels.
TEST(WiperWindow, FontCheckRefusesABoldThatDrawsNoHeavier) {
  const int dpi = ScreenDpi().y;
  const struct {
    const char* face;
    bool drawsBold;
  } cases[] = {
      {"Tahoma", false},
      {"Liberation Sans", true},
      {"DejaVu Sans", true},
      {kControlFontStandIn, true},
      // Wine's bitmap face: bold, but at 16 pixels only.
      {kControlFontFace, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face);
    const LOGFONTA asked = ControlLogFont(dpi, c.face);
    const UniqueFont font(::CreateFontIndirectA(&asked));
    ASSERT_TRUE(font);
    const Drawn drawn = Draw(font.get());
    PrintInk(c.face, drawn);
    ASSERT_EQ(drawn.face, c.face) << "the prefix lacks the face";
    EXPECT_EQ(DrawsHeavier(drawn.bold, drawn.regular), c.drawsBold);
    const bool fullSize =
        drawn.metrics.tmHeight - drawn.metrics.tmInternalLeading == ControlFontPixelHeight(dpi);
    const UniqueWindowDc screen = GetWindowDc();
    const UniqueSelection selected = SelectInto(screen.get(), font.get());
    EXPECT_EQ(IsControlFont(screen.get(), c.face, dpi), c.drawsBold && fullSize);
  }
}

// A window system that refuses the nth control the window asks for.
class RefuseControl final {
 public:
  explicit RefuseControl(int nth) : hook_(Install(nth)) {}
  RefuseControl(const RefuseControl&) = delete;
  RefuseControl& operator=(const RefuseControl&) = delete;
  RefuseControl(RefuseControl&&) = delete;
  RefuseControl& operator=(RefuseControl&&) = delete;
  ~RefuseControl() = default;

  [[nodiscard]] bool Hooked() const noexcept { return static_cast<bool>(hook_); }
  // The top-level window that was made before the refusal.
  [[nodiscard]] static HWND Window() noexcept { return window_; }

 private:
  static UniqueHook Install(int nth) {
    nth_ = nth;
    created_ = 0;
    window_ = nullptr;
    return UniqueHook(::SetWindowsHookExA(WH_CBT, &Hook, nullptr, ::GetCurrentThreadId()));
  }
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
      const auto* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
      if (test::IsCreatedClass(*create, frmRegistryWipe::kClassName)) {
        window_ = reinterpret_cast<HWND>(wParam);
      } else if (create->lpcs->hwndParent != nullptr && created_++ == nth_) {
        return 1;
      }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }

  UniqueHook hook_;
  static inline int nth_ = 0;
  static inline int created_ = 0;
  static inline HWND window_ = nullptr;
};

TEST(WiperWindow, AControlThatCannotBeMadeDestroysTheWindowAndRaises) {
  for (const int nth : {0, 1, 2}) {
    SCOPED_TRACE(nth);
    while (QuitPending()) {
    }
    std::optional<RaisedError> caught;
    {
      const RefuseControl refuse(nth);
      ASSERT_TRUE(refuse.Hooked());
      caught = test::Caught([] { const frmRegistryWipe form(Instance()); });
      ASSERT_NE(RefuseControl::Window(), nullptr);
      EXPECT_FALSE(::IsWindow(RefuseControl::Window()));
    }
    ASSERT_TRUE(caught.has_value()) << "the window was made without its control";
    EXPECT_NE(caught->Number, 0);
    EXPECT_EQ(caught->Source, L"TDXRegistryWipe");
    EXPECT_EQ(caught->Description, L"CreateWindowEx failure");
    // No message loop ran: the error's message box must not find a quit message waiting.
    EXPECT_FALSE(QuitPending());
  }
  // Nothing is left behind that keeps the next window from being made.
  const frmRegistryWipe form(Instance());
  EXPECT_EQ(Children(form.Handle()).size(), 3U);
}

// Every DestroyWindow that this program's code calls, recorded with whether the window was still
// there, while the recorder lives: the import slot of the test program, into which the form's
// code is linked, is pointed at the recorder and back.
class DestroyWindowCalls final {
 public:
  DestroyWindowCalls()
      : slot_(test::ImportSlot(::GetModuleHandleA(nullptr), "user32.dll", "DestroyWindow")) {
    calls_.clear();
    if (slot_ != nullptr) {
      real_ = reinterpret_cast<DestroyFunction>(*slot_);
      Point(reinterpret_cast<void*>(&Record));
    }
  }
  DestroyWindowCalls(const DestroyWindowCalls&) = delete;
  DestroyWindowCalls& operator=(const DestroyWindowCalls&) = delete;
  DestroyWindowCalls(DestroyWindowCalls&&) = delete;
  DestroyWindowCalls& operator=(DestroyWindowCalls&&) = delete;
  ~DestroyWindowCalls() {
    if (slot_ != nullptr) {
      Point(reinterpret_cast<void*>(real_));
    }
  }

  [[nodiscard]] bool Hooked() const noexcept { return slot_ != nullptr; }
  // Each call's window, and whether it was a window when the call came.
  [[nodiscard]] static const std::vector<std::pair<HWND, bool>>& Calls() noexcept { return calls_; }

 private:
  using DestroyFunction = BOOL(WINAPI*)(HWND);

  void Point(void* target) const {
    DWORD was = 0;
    ::VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &was);
    *slot_ = target;
    ::VirtualProtect(slot_, sizeof *slot_, was, &was);
  }
  static BOOL WINAPI Record(HWND window) {
    calls_.emplace_back(window, ::IsWindow(window) != FALSE);
    return real_(window);
  }

  void** slot_;
  static inline DestroyFunction real_ = nullptr;
  static inline std::vector<std::pair<HWND, bool>> calls_;
};

// A window system in which the wiper's window fails its WM_CREATE, after WM_NCCREATE has given
// it to the form: CreateWindowEx destroys the window itself and returns null.
class FailWindowCreation final {
 public:
  FailWindowCreation()
      : hook_(::SetWindowsHookExA(WH_CBT, &Hook, nullptr, ::GetCurrentThreadId())) {
    window_ = nullptr;
  }
  FailWindowCreation(const FailWindowCreation&) = delete;
  FailWindowCreation& operator=(const FailWindowCreation&) = delete;
  FailWindowCreation(FailWindowCreation&&) = delete;
  FailWindowCreation& operator=(FailWindowCreation&&) = delete;
  ~FailWindowCreation() = default;

  [[nodiscard]] bool Hooked() const noexcept { return static_cast<bool>(hook_); }
  [[nodiscard]] static HWND Window() noexcept { return window_; }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && window_ == nullptr &&
        test::IsCreatedClass(*reinterpret_cast<const CBT_CREATEWNDA*>(lParam),
                             frmRegistryWipe::kClassName)) {
      // Before any message reaches the window: the form's procedure runs behind this one.
      window_ = reinterpret_cast<HWND>(wParam);
      formProcedure_ = reinterpret_cast<WNDPROC>(
          ::SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RefuseCreate)));
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static LRESULT CALLBACK RefuseCreate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = ::CallWindowProcA(formProcedure_, window, message, wParam, lParam);
    return message == WM_CREATE ? -1 : result;
  }

  UniqueHook hook_;
  static inline HWND window_ = nullptr;
  static inline WNDPROC formProcedure_ = nullptr;
};

// The window is destroyed once: by Unload when the form goes, or by the window system itself when
// the window fails to be made after the form took it, and then never again through a dead handle.
TEST(WiperWindow, TheWindowIsDestroyedOnceWhateverEndsIt) {
  {
    const DestroyWindowCalls calls;
    ASSERT_TRUE(calls.Hooked());
    HWND window = nullptr;
    {
      const frmRegistryWipe form(Instance());
      window = form.Handle();
    }
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(DestroyWindowCalls::Calls(), (std::vector<std::pair<HWND, bool>>{{window, true}}));
  }
  while (QuitPending()) {
  }
  std::optional<RaisedError> caught;
  {
    const DestroyWindowCalls calls;
    const FailWindowCreation fail;
    ASSERT_TRUE(fail.Hooked());
    caught = test::Caught([] { const frmRegistryWipe form(Instance()); });
    ASSERT_NE(FailWindowCreation::Window(), nullptr);
    EXPECT_FALSE(::IsWindow(FailWindowCreation::Window()));
    EXPECT_EQ(DestroyWindowCalls::Calls(), (std::vector<std::pair<HWND, bool>>{}));
  }
  ASSERT_TRUE(caught.has_value()) << "a window that failed to be made was taken as made";
  EXPECT_EQ(caught->Description, L"CreateWindowEx failure");
  EXPECT_FALSE(QuitPending());
  // The class and the thread are left able to make the next window.
  const frmRegistryWipe form(Instance());
  EXPECT_EQ(Children(form.Handle()).size(), 3U);
}

// The control that had the focus when the window was deactivated has it again on reactivation,
// and when the window itself is given the focus; a window activated while minimised moves none.
TEST(WiperWindow, TheFocusedButtonKeepsTheFocusAcrossDeactivation) {
  const frmRegistryWipe form(Instance());
  const HWND window = form.Handle();
  const HWND cancel = ::GetDlgItem(window, frmRegistryWipe::kCancelId);
  ::SetFocus(cancel);
  ASSERT_EQ(::GetFocus(), cancel);
  ::SendMessageA(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
  ::SetFocus(nullptr);
  ::SendMessageA(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0);
  EXPECT_EQ(::GetFocus(), nullptr) << "activated while minimised";
  ::SendMessageA(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
  EXPECT_EQ(::GetFocus(), cancel);

  ::SetFocus(window);
  EXPECT_EQ(::GetFocus(), cancel);
}

// WM_NEXTDLGCTL as the dialog keys send it: without lParam, wParam asks for the next tab stop
// (0) or the previous one; with lParam, wParam is the control to focus. From no focus at all the
// next tab stop is the first one, Wipe. (Wine finds no previous one from there.)
TEST(WiperWindow, NextDialogControlMovesTheFocusAsAsked) {
  const frmRegistryWipe form(Instance());
  const HWND window = form.Handle();
  const HWND wipe = ::GetDlgItem(window, frmRegistryWipe::kWipeId);
  const HWND cancel = ::GetDlgItem(window, frmRegistryWipe::kCancelId);
  ASSERT_NE(wipe, nullptr);
  ASSERT_NE(cancel, nullptr);
  const struct {
    const char* name;
    HWND from;
    WPARAM wParam;
    LPARAM lParam;
    HWND to;
  } cases[] = {
      {"next from no focus", nullptr, 0, 0, wipe},
      {"next from Wipe", wipe, 0, 0, cancel},
      {"previous from Cancel", cancel, 1, 0, wipe},
      {"Cancel named from Cancel", cancel, reinterpret_cast<WPARAM>(cancel), 1, cancel},
      {"Wipe named from Wipe", wipe, reinterpret_cast<WPARAM>(wipe), 1, wipe},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::SetFocus(c.from);
    ASSERT_EQ(::GetFocus(), c.from);
    ::SendMessageA(window, WM_NEXTDLGCTL, c.wParam, c.lParam);
    const HWND focus = ::GetFocus();
    EXPECT_EQ(focus, c.to) << "the focus is on "
                           << (focus == wipe     ? "Wipe"
                               : focus == cancel ? "Cancel"
                                                 : "another window");
  }
}

TEST(WaitCursor, ShowsTheSystemsWaitCursorForItsScope) {
  const HCURSOR arrow = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  const HCURSOR wait = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32514));   // IDC_WAIT
  ::SetCursor(arrow);
  {
    const WaitCursor busy;
    EXPECT_EQ(::GetCursor(), wait);
  }
  EXPECT_EQ(::GetCursor(), arrow);
}

}  // namespace
}  // namespace tdx::app
