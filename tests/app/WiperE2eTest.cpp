// End-to-end runs of the real TDXRegistryWipe.exe under Wine. The driver (e2e/) starts the
// program, works its window from outside with real input (mouse clicks and keys through
// SendInput), reads every message box that appears, presses its OK, and checks the registry of
// the same prefix.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Layout.h"
#include "support/e2e/ProgramDpi.h"
#include "support/e2e/RealInput.h"
#include "support/e2e/ScreenLines.h"
#include "support/e2e/WaitFor.h"
#include "support/e2e/WindowQuery.h"
#include "support/e2e/WiperE2eFixture.h"
#include "support/e2e/WiperInputs.h"

namespace {

using namespace tdx::e2e;

using WiperTest = WiperE2eFixture;

// ---------------------------------------------------------------------------------------------
// Wipe and Cancel, with the mouse and with the keyboard: each input and the one message it
// ends with, or none when it presses nothing.

struct CommandCase {
  const char* name;
  bool settings;        // false: no settings root at all
  Input give;           // given right after start, with the focus on Wipe
  const char* message;  // null: the input presses nothing
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class WiperCommandTest : public WiperTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(WiperCommandTest, DoesWhatTheInputPressesAndTouchesNothingElse) {
  const CommandCase& c = GetParam();
  SeedSiblings();
  if (c.settings) {
    SeedSettingsTree();
    ASSERT_GT(Registry().Snapshot(kSettingsRoot).size(), 10U);
  }
  const TreeSnapshot before = Registry().Snapshot(kSettingsRoot);
  const TreeSnapshot siblings = SiblingsSnapshot();
  std::set<std::string> names = Registry().SubKeyNames("Software");
  const Wiper& wiper = StartWiper();
  ASSERT_TRUE(App().Started());
  ASSERT_NE(wiper.wipe, nullptr);
  ASSERT_NE(wiper.cancel, nullptr);
  ASSERT_EQ(FocusOf(wiper.window), wiper.wipe);

  c.give(wiper);

  if (c.message == nullptr) {
    ExpectStillWaiting();
    CloseFromSystemMenu();
    ExpectSilentExit();
  } else {
    ExpectOnlyMessageThenExit(c.message);
  }
  const bool wiped = c.message != nullptr && std::string(c.message) == kWiped;
  EXPECT_EQ(Registry().KeyExists(kSettingsRoot), !wiped);
  if (wiped) {
    // A wipe removes "Tandrel" beneath Software and nothing else.
    names.erase("Tandrel");
  } else {
    EXPECT_EQ(Registry().Snapshot(kSettingsRoot), before);
  }
  EXPECT_EQ(SiblingsSnapshot(), siblings);
  EXPECT_EQ(Registry().SubKeyNames("Software"), names);
}

INSTANTIATE_TEST_SUITE_P(
    AfterStart, WiperCommandTest,
    ::testing::Values(CommandCase{"ClickWipeWithoutSettingsRoot", false, Click(&Wiper::wipe),
                                  kWiped},
                      CommandCase{"ClickWipe", true, Click(&Wiper::wipe), kWiped},
                      CommandCase{"ClickCancel", true, Click(&Wiper::cancel), kNotWiped},
                      CommandCase{"Enter", true, Keys({VK_RETURN}), kWiped},
                      CommandCase{"Space", true, Keys({VK_SPACE}), kWiped},
                      CommandCase{"AltW", true, Keys({VK_MENU, 'W'}), kWiped},
                      CommandCase{"AltC", true, Keys({VK_MENU, 'C'}), kNotWiped},
                      CommandCase{"Escape", true, Keys({VK_ESCAPE}), nullptr},
                      // An access key without Alt presses nothing: typing is no command here.
                      CommandCase{"PlainW", true, Keys({'W'}), nullptr},
                      CommandCase{"PlainC", true, Keys({'C'}), nullptr},
                      CommandCase{"TabToCancelEnter", true, TabToCancelThen(VK_RETURN), kNotWiped},
                      CommandCase{"TabToCancelSpace", true, TabToCancelThen(VK_SPACE), kNotWiped}),
    [](const ::testing::TestParamInfo<CommandCase>& param) {
      return std::string(param.param.name);
    });

TEST_F(WiperTest, RefusedDeletionShowsOnlyTheErrorAndKeepsWhatWasNotReached) {
  // A subkey name of 255 bytes does not fit the 255-byte enumeration buffer with its terminator.
  const std::string longName = "Z" + std::string(254, 'z');
  const std::string root = kSettingsRoot;
  SeedSiblings();
  Registry().AddString(root + "\\A\\B", "Value", "gone first");
  // Made under its parent's handle: its full path is longer than the ANSI calls take.
  Registry().AddKey(root + "\\" + longName);
  ASSERT_EQ(Registry().SubKeyNames(root).count(longName), 1U);
  const TreeSnapshot siblings = SiblingsSnapshot();
  const Wiper& wiper = StartWiper();
  ASSERT_NE(wiper.wipe, nullptr);

  ClickCenter(wiper.wipe);

  ExpectOnlyMessageThenExit("Error(234) in TDXRegistryWipe: RegDeleteKey failure");
  // What was deleted before the failure stays deleted; nothing is tried again.
  EXPECT_FALSE(Registry().KeyExists(root + "\\A"));
  EXPECT_EQ(Registry().SubKeyNames(root).count(longName), 1U);
  EXPECT_EQ(SiblingsSnapshot(), siblings);
}

// The cursor the window system shows, as any process sees it. (Wine answers with the showing
// process's own handle, which no other process can read the image of.)
HCURSOR ShownCursor() {
  CURSORINFO info{};
  info.cbSize = sizeof info;
  return ::GetCursorInfo(&info) != FALSE ? info.hCursor : nullptr;
}

TEST_F(WiperTest, WipeShowsTheWaitCursorUntilItsMessage) {
  // 4,000 keys keep the wipe busy for about a second under Wine.
  const std::string root = kSettingsRoot;
  for (int parent = 0; parent < 40; ++parent) {
    for (int child = 0; child < 100; ++child) {
      Registry().AddKey(root + "\\K" + std::to_string(parent) + "\\C" + std::to_string(child));
    }
  }
  const Wiper& wiper = StartWiper();
  ASSERT_NE(wiper.wipe, nullptr);
  MoveTo(CenterOf(wiper.wipe));
  HCURSOR arrow = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (arrow = ShownCursor()) != nullptr; }));

  ClickAt(CenterOf(wiper.wipe));
  // Another cursor while the wipe runs; the one from before back once its message is up.
  std::set<HCURSOR> whileWiping;
  EXPECT_TRUE(WaitFor([&] {
    if (FindTopLevel(App().Id(), "#32770") != nullptr) {
      return true;
    }
    whileWiping.insert(ShownCursor());
    return false;
  })) << "no message box";
  EXPECT_TRUE(std::any_of(whileWiping.begin(), whileWiping.end(), [&](HCURSOR cursor) {
    return cursor != arrow;
  })) << "the cursor did not change while the wipe ran";
  EXPECT_EQ(ShownCursor(), arrow);

  ExpectOnlyMessageThenExit(kWiped);
  EXPECT_FALSE(Registry().KeyExists(root));
}

// ---------------------------------------------------------------------------------------------
// Closing from the title bar runs no command.

enum class CloseBy { CloseBox, AltF4, SystemMenu };

class WiperCloseTest : public WiperTest, public ::testing::WithParamInterface<CloseBy> {};

// The screen point of the close box, found the way the window system finds it.
std::optional<POINT> CloseBoxPoint(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  for (int y = rect.top + 1; y < rect.top + 40; ++y) {
    for (int x = rect.right - 2; x > rect.right - 80; --x) {
      if (::SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) {
        return POINT{x - 3, y + 3};
      }
    }
  }
  return std::nullopt;
}

TEST_P(WiperCloseTest, EndsWithoutAWordAndTouchesNothing) {
  SeedSiblings();
  SeedSettingsTree();
  const TreeSnapshot before = Registry().Snapshot(kSettingsRoot);
  const TreeSnapshot siblings = SiblingsSnapshot();
  const std::set<std::string> names = Registry().SubKeyNames("Software");
  const Wiper& wiper = StartWiper();
  ASSERT_NE(wiper.window, nullptr);

  switch (GetParam()) {
    case CloseBy::CloseBox: {
      const std::optional<POINT> point = CloseBoxPoint(wiper.window);
      ASSERT_TRUE(point.has_value()) << "no close box";
      ClickAt(*point);
      break;
    }
    case CloseBy::AltF4:
      PressKeys({VK_MENU, VK_F4});
      break;
    case CloseBy::SystemMenu:
      CloseFromSystemMenu();
      break;
  }

  ExpectSilentExit();
  EXPECT_EQ(Registry().Snapshot(kSettingsRoot), before);
  EXPECT_EQ(SiblingsSnapshot(), siblings);
  EXPECT_EQ(Registry().SubKeyNames("Software"), names);
}

INSTANTIATE_TEST_SUITE_P(TitleBar, WiperCloseTest,
                         ::testing::Values(CloseBy::CloseBox, CloseBy::AltF4, CloseBy::SystemMenu),
                         [](const ::testing::TestParamInfo<CloseBy>& param) {
                           switch (param.param) {
                             case CloseBy::CloseBox:
                               return std::string("CloseBox");
                             case CloseBy::AltF4:
                               return std::string("AltF4");
                             case CloseBy::SystemMenu:
                               return std::string("SystemMenu");
                           }
                           return std::string();
                         });

// ---------------------------------------------------------------------------------------------
// Teardown messages from another process: only the window's own destruction tears it down.

enum class Deliver { Send, Post };
enum class Then { Wipe, Close };

struct ForeignCase {
  const char* name;
  UINT message;
  Deliver deliver;
  Then then;  // Wipe: a click on Wipe; Close: a WM_CLOSE sent from this process
  // For WM_COMMAND: the Wipe button's notification that the message reports.
  WORD notification = 0;
};

void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.name; }

class WiperForeignTeardownTest : public WiperTest,
                                 public ::testing::WithParamInterface<ForeignCase> {};

void SendFromHere(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  DWORD_PTR result = 0;
  // The driver's one bound for a wait, not Windows' "hung" after 5 s without a look at the queue:
  // a loaded machine may take seconds to come to it.
  const auto bound = static_cast<UINT>(kTimeout.count());
  EXPECT_NE(::SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, bound, &result), 0)
      << "message " << message << " was not delivered";
}

void DeliverFromHere(HWND window, UINT message, WPARAM wParam, Deliver deliver, LPARAM lParam = 0) {
  if (deliver == Deliver::Send) {
    SendFromHere(window, message, wParam, lParam);
  } else {
    ASSERT_NE(::PostMessageA(window, message, wParam, lParam), FALSE);
    // Dispatched once a message sent after it has been answered.
    SendFromHere(window, WM_NULL);
  }
}

TEST_P(WiperForeignTeardownTest, LeavesTheWindowWorking) {
  const ForeignCase& c = GetParam();
  SeedSettingsTree();
  const Wiper& wiper = StartWiper();
  ASSERT_NE(wiper.wipe, nullptr);
  const std::string caption = TextOf(wiper.window);

  if (c.message == WM_COMMAND) {
    DeliverFromHere(wiper.window, c.message, MAKEWPARAM(::GetDlgCtrlID(wiper.wipe), c.notification),
                    c.deliver, reinterpret_cast<LPARAM>(wiper.wipe));
  } else {
    DeliverFromHere(wiper.window, c.message, 0, c.deliver);
  }

  // Still the same window, whole, and still answering its keys.
  ExpectStillWaiting();
  EXPECT_NE(::IsWindowVisible(wiper.window), FALSE);
  EXPECT_EQ(TextOf(wiper.window), caption);
  if (c.then == Then::Wipe) {
    ClickCenter(wiper.wipe);
    ExpectOnlyMessageThenExit(kWiped);
    EXPECT_FALSE(Registry().KeyExists(kSettingsRoot));
  } else {
    SendFromHere(wiper.window, WM_CLOSE);
    ExpectSilentExit();
    EXPECT_TRUE(Registry().KeyExists(kSettingsRoot));
  }
}

INSTANTIATE_TEST_SUITE_P(
    FromAnotherProcess, WiperForeignTeardownTest,
    ::testing::Values(
        ForeignCase{"SentNcDestroyThenWipe", WM_NCDESTROY, Deliver::Send, Then::Wipe},
        ForeignCase{"SentNcDestroyThenClose", WM_NCDESTROY, Deliver::Send, Then::Close},
        ForeignCase{"PostedNcDestroyThenWipe", WM_NCDESTROY, Deliver::Post, Then::Wipe},
        ForeignCase{"SentDestroyThenWipe", WM_DESTROY, Deliver::Send, Then::Wipe},
        ForeignCase{"PostedDestroyThenClose", WM_DESTROY, Deliver::Post, Then::Close},
        // Only a click presses a button; its other notifications press nothing.
        ForeignCase{"SentWipeFocusThenClose", WM_COMMAND, Deliver::Send, Then::Close, BN_SETFOCUS},
        ForeignCase{"PostedWipeDoubleClickThenClose", WM_COMMAND, Deliver::Post, Then::Close,
                    BN_DOUBLECLICKED}),
    [](const ::testing::TestParamInfo<ForeignCase>& param) {
      return std::string(param.param.name);
    });

// The same messages, and a close, while the message box of a press is up: the box stays until
// its OK is clicked, and only then does the program end, as it ends after any press.
struct ReportingCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  Deliver deliver;
  HWND Wiper::*button;   // pressed first
  const char* reported;  // the text of the box that the press opens
  // A button whose click the message reports (wParam its ID and BN_CLICKED, lParam its handle).
  HWND Wiper::*clicked = nullptr;
};

void PrintTo(const ReportingCase& c, std::ostream* os) { *os << c.name; }

class WiperTeardownWhileReportingTest : public WiperTest,
                                        public ::testing::WithParamInterface<ReportingCase> {};

TEST_P(WiperTeardownWhileReportingTest, KeepsTheBoxUntilItsOkEndsTheProgram) {
  const ReportingCase& c = GetParam();
  SeedSettingsTree();
  const Wiper& wiper = StartWiper();
  ASSERT_NE(wiper.*c.button, nullptr);
  ClickCenter(wiper.*c.button);
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    box = FindTopLevel(App().Id(), "#32770");
    return box != nullptr || App().HasExited();
  }));
  ASSERT_NE(box, nullptr) << "no message box";

  if (c.clicked != nullptr) {
    const HWND clicked = wiper.*c.clicked;
    DeliverFromHere(wiper.window, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(clicked), BN_CLICKED),
                    c.deliver, reinterpret_cast<LPARAM>(clicked));
  } else {
    DeliverFromHere(wiper.window, c.message, c.wParam, c.deliver);
  }

  // A box taken down went within half a second; this one is still up well after that.
  const bool gone = WaitFor(
      [&] {
        return ::IsWindow(box) == FALSE || ::IsWindowVisible(box) == FALSE || App().HasExited();
      },
      std::chrono::milliseconds(1500));
  EXPECT_FALSE(gone) << "the box went; the program "
                     << (App().HasExited() ? "ended" : "is still running");
  EXPECT_EQ(FindTopLevel(App().Id(), "#32770"), box);
  ExpectOnlyMessageThenExit(c.reported);
  EXPECT_EQ(Registry().KeyExists(kSettingsRoot), std::string(c.reported) != kWiped);
}

INSTANTIATE_TEST_SUITE_P(
    FromAnotherProcess, WiperTeardownWhileReportingTest,
    ::testing::Values(
        ReportingCase{"SentCloseWhileWiped", WM_CLOSE, 0, Deliver::Send, &Wiper::wipe, kWiped},
        ReportingCase{"PostedCloseWhileWiped", WM_CLOSE, 0, Deliver::Post, &Wiper::wipe, kWiped},
        ReportingCase{"SentCloseWhileNotWiped", WM_CLOSE, 0, Deliver::Send, &Wiper::cancel,
                      kNotWiped},
        ReportingCase{"PostedCloseWhileNotWiped", WM_CLOSE, 0, Deliver::Post, &Wiper::cancel,
                      kNotWiped},
        // The system menu's Close, as the task bar sends it. The window system itself drops it
        // while the box keeps the window disabled, so this row holds without the window's own
        // check.
        ReportingCase{"PostedSystemCloseWhileWiped", WM_SYSCOMMAND, SC_CLOSE, Deliver::Post,
                      &Wiper::wipe, kWiped},
        ReportingCase{"SentDestroyWhileWiped", WM_DESTROY, 0, Deliver::Send, &Wiper::wipe, kWiped},
        ReportingCase{"PostedNcDestroyWhileNotWiped", WM_NCDESTROY, 0, Deliver::Post,
                      &Wiper::cancel, kNotWiped},
        // A second press, as another process can report one: nothing more is done or shown.
        ReportingCase{"SentWipeClickWhileNotWiped", WM_COMMAND, 0, Deliver::Send, &Wiper::cancel,
                      kNotWiped, &Wiper::wipe},
        ReportingCase{"PostedCancelClickWhileWiped", WM_COMMAND, 0, Deliver::Post, &Wiper::wipe,
                      kWiped, &Wiper::cancel}),
    [](const ::testing::TestParamInfo<ReportingCase>& param) {
      return std::string(param.param.name);
    });

// ---------------------------------------------------------------------------------------------
// The window as it is shown: caption, frame, icons, and the layout at several DPI settings.

TEST_F(WiperTest, ShowsItsVersionedCaptionFrameAndIcons) {
  const Wiper& wiper = StartWiper();
  ASSERT_NE(wiper.window, nullptr);

  EXPECT_EQ(TextOf(wiper.window), std::string("Tandrel Registry Wiper v") + TDX_EXPECTED_VERSION);

  const DWORD style = StyleOf(wiper.window);
  const auto exStyle = static_cast<DWORD>(::GetWindowLongA(wiper.window, GWL_EXSTYLE));
  EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
  EXPECT_NE(style & WS_SYSMENU, 0U);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0U);
  EXPECT_NE(exStyle & WS_EX_APPWINDOW, 0U);
  EXPECT_EQ(exStyle & WS_EX_TOOLWINDOW, 0U);
  EXPECT_EQ(::GetWindow(wiper.window, GW_OWNER), nullptr);

  EXPECT_EQ(TextOf(wiper.label), kWarning);
  for (const HWND button : {wiper.wipe, wiper.cancel}) {
    const DWORD buttonStyle = StyleOf(button);
    EXPECT_EQ(buttonStyle & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON)) << TextOf(button);
    EXPECT_NE(buttonStyle & WS_TABSTOP, 0U);
    EXPECT_NE(::GetDlgCtrlID(button), IDOK);
    EXPECT_NE(::GetDlgCtrlID(button), IDCANCEL);
  }
  const DWORD labelStyle = StyleOf(wiper.label);
  EXPECT_EQ(labelStyle & SS_TYPEMASK, static_cast<DWORD>(SS_LEFT));
  EXPECT_EQ(labelStyle & (WS_TABSTOP | WS_BORDER | SS_SUNKEN), 0U);
  // The window's icons are checked inside a process of their own (window_icon_tests): Wine
  // answers WM_GETICON and the class icon with 0 to any other process.

  CloseFromSystemMenu();
  ExpectSilentExit();
}

// Placed by the system, not centred: at the position that the program's start-up information
// offers, and without one where the system puts any new window that asks for its default place.
struct PlacementCase {
  const char* name;
  std::optional<POINT> offered;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class WiperPlacementTest : public WiperTest, public ::testing::WithParamInterface<PlacementCase> {};

// The top-left corner of a window of that style and size that this process makes with the
// system's default position.
POINT DefaultPlace(HWND like) {
  RECT rect{};
  ::GetWindowRect(like, &rect);
  const tdx::UniqueWindow probe(::CreateWindowExA(
      static_cast<DWORD>(::GetWindowLongA(like, GWL_EXSTYLE)), "STATIC", "", StyleOf(like),
      CW_USEDEFAULT, CW_USEDEFAULT, rect.right - rect.left, rect.bottom - rect.top, nullptr,
      nullptr, ::GetModuleHandleA(nullptr), nullptr));
  RECT placed{};
  ::GetWindowRect(probe.get(), &placed);
  return {placed.left, placed.top};
}

TEST_P(WiperPlacementTest, OpensWhereTheSystemPlacesIt) {
  const PlacementCase& c = GetParam();
  const Wiper& wiper = StartWiper(AppPath(), c.offered);
  ASSERT_NE(wiper.window, nullptr);
  RECT rect{};
  ::GetWindowRect(wiper.window, &rect);
  const POINT expected = c.offered ? *c.offered : DefaultPlace(wiper.window);
  EXPECT_EQ(rect.left, expected.x);
  EXPECT_EQ(rect.top, expected.y);

  CloseFromSystemMenu();
  ExpectSilentExit();
}

INSTANTIATE_TEST_SUITE_P(StartUp, WiperPlacementTest,
                         ::testing::Values(PlacementCase{"SystemDefault", std::nullopt},
                                           PlacementCase{"OfferedAtStart", POINT{150, 90}}),
                         [](const ::testing::TestParamInfo<PlacementCase>& c) {
                           return std::string(c.param.name);
                         });

// Shown as it was started: a shortcut set to "Minimized" starts the program with the show
// command SW_SHOWMINNOACTIVE in its start-up information (STARTF_USESHOWWINDOW), and the window
// opens minimised; restored, it waits for a button with the focus on Wipe. Without a show
// command it opens as a normal window.
struct ShowCase {
  const char* name;
  std::optional<WORD> show;
  bool minimised;
};

void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class WiperShowTest : public WiperTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(WiperShowTest, OpensAsItsStartUpInformationSays) {
  const ShowCase& c = GetParam();
  const AppProcess app(AppPath(), std::nullopt, c.show);
  ASSERT_TRUE(app.Started());
  HWND window = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    window = FindTopLevel(app.Id(), "frmRegistryWipe");
    return window != nullptr || app.HasExited();
  }));
  ASSERT_NE(window, nullptr) << "the wiper window never appeared";
  // One ShowWindow call minimises the window before it makes it visible: seen visible, it is
  // as it opened.
  EXPECT_EQ(::IsIconic(window) != FALSE, c.minimised);
  if (c.minimised) {
    ::PostMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(WaitFor([&] {
      const HWND focus = FocusOf(window);
      return ::IsIconic(window) == FALSE && focus != nullptr && TextOf(focus) == "&Wipe";
    })) << "restored, the window never had the focus on Wipe";
  }
  ::PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  const RunResult run = tdx::e2e::FinishRun(app);
  EXPECT_TRUE(run.boxes.empty()) << "unexpected message: " << run.boxes.front().text;
  EXPECT_EQ(run.exitCode, std::optional<DWORD>(kNotWipedExitCode));
}

INSTANTIATE_TEST_SUITE_P(StartUp, WiperShowTest,
                         ::testing::Values(ShowCase{"NoShowCommand", std::nullopt, false},
                                           ShowCase{"ShowNormal", SW_SHOWNORMAL, false},
                                           ShowCase{"MinimizedShortcut", SW_SHOWMINNOACTIVE, true},
                                           ShowCase{"ShowMinimized", SW_SHOWMINIMIZED, true}),
                         [](const ::testing::TestParamInfo<ShowCase>& c) {
                           return std::string(c.param.name);
                         });

struct DpiCase {
  int dpi;
  RECT client;
  RECT wipe, cancel, label;  // left, top, right, bottom in the window's client area
};

void PrintTo(const DpiCase& c, std::ostream* os) { *os << c.dpi << " DPI"; }

class WiperDpiTest : public WiperTest, public ::testing::WithParamInterface<DpiCase> {};

TEST_P(WiperDpiTest, LaysOutInTwipsAndShowsTheWholeWarning) {
  const DpiCase& c = GetParam();
  const ProgramDpi dpi(c.dpi);
  const Wiper& wiper = StartWiper();
  ASSERT_NE(wiper.label, nullptr);

  RECT client{};
  ::GetClientRect(wiper.window, &client);
  EXPECT_EQ(Describe(client), Describe(c.client));
  EXPECT_EQ(Describe(RectInClient(wiper.wipe, wiper.window)), Describe(c.wipe));
  EXPECT_EQ(Describe(RectInClient(wiper.cancel, wiper.window)), Describe(c.cancel));
  EXPECT_EQ(Describe(RectInClient(wiper.label, wiper.window)), Describe(c.label));

  EXPECT_EQ(TextOf(wiper.label), kWarning);
  RECT labelClient{};
  ::GetClientRect(wiper.label, &labelClient);

  // What the label shows on the screen: every line of the warning, the last one ending above the
  // label's lower edge rather than cut off by it.
  const std::vector<InkBand> lines = ShownLines(wiper.label);
  ASSERT_FALSE(lines.empty());
  std::printf("%d DPI: label %ldx%ld px shows %zu lines of text, the last ending at row %d\n",
              c.dpi, labelClient.right, labelClient.bottom, lines.size(), lines.back().bottom);
  EXPECT_LT(lines.back().bottom, labelClient.bottom) << "the last line of the warning is clipped";

  // Where this process sees the same DPI, the program's font and the window system's own
  // wrapping tell how many lines the warning needs: all of them must be on the screen.
  if (tdx::app::ScreenDpi().y == c.dpi) {
    const TextMeasure measure = MeasureText(kWarning, c.dpi, labelClient.right);
    std::printf("%d DPI: face \"%s\" %ld px high: %ld lines need %ldx%ld px\n", c.dpi,
                measure.face.c_str(), measure.lineHeight, measure.lines, measure.needed.right,
                measure.needed.bottom);
    // Wine's bitmap "MS Sans Serif" has no 13.5 pt; the prefix's Liberation Sans stands in
    // under the scalable face's name.
    EXPECT_EQ(measure.face, "Microsoft Sans Serif") << "the prefix's face replacements are missing";
    EXPECT_LE(measure.needed.right, labelClient.right);
    EXPECT_LE(measure.needed.bottom, labelClient.bottom) << "the warning does not fit the label";
    EXPECT_EQ(static_cast<LONG>(lines.size()), measure.lines);
  }

  CloseFromSystemMenu();
  ExpectSilentExit();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WiperDpiTest,
    ::testing::Values(
        DpiCase{96, {0, 0, 380, 173}, {48, 112, 177, 161}, {192, 112, 329, 161}, {16, 16, 361, 97}},
        DpiCase{
            120, {0, 0, 475, 216}, {60, 140, 221, 201}, {240, 140, 411, 201}, {20, 20, 451, 121}},
        DpiCase{
            144, {0, 0, 570, 260}, {72, 168, 266, 242}, {288, 168, 494, 242}, {24, 24, 542, 146}}),
    [](const ::testing::TestParamInfo<DpiCase>& param) {
      return "Dpi" + std::to_string(param.param.dpi);
    });

}  // namespace
