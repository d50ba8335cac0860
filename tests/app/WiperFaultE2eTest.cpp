// The program where it meets its failures, as a user meets them: a start that the window system
// refuses and a handler that raises (a build of the program with the fault injected,
// InjectedFaults.cpp), and two clicks that reach the window before the first is handled.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/e2e/AppProcess.h"
#include "support/e2e/MessageBoxes.h"
#include "support/e2e/RealInput.h"
#include "support/e2e/WindowQuery.h"
#include "support/e2e/WiperE2eFixture.h"

namespace {

using namespace tdx::e2e;

// The fault that the faulty build injects, for as long as the scope lives.
class InjectedFault final {
 public:
  explicit InjectedFault(const char* fault) { ::SetEnvironmentVariableA(kName, fault); }
  InjectedFault(const InjectedFault&) = delete;
  InjectedFault& operator=(const InjectedFault&) = delete;
  InjectedFault(InjectedFault&&) = delete;
  InjectedFault& operator=(InjectedFault&&) = delete;
  ~InjectedFault() { ::SetEnvironmentVariableA(kName, nullptr); }

 private:
  static constexpr const char* kName = "TDX_INJECT_FAULT";
};

std::string FaultyAppPath() { return WinePath(TDX_FAULTY_APP_PATH); }

// One box with the text that matches, titled and plain as every message is, then the end.
void ExpectOneBox(const RunResult& run, const std::string& pattern, DWORD exitCode) {
  ASSERT_EQ(run.boxes.size(), 1U) << "expected exactly one message box";
  const MessageBoxSeen& box = run.boxes.front();
  EXPECT_EQ(box.title, "TDXRegistryWipe");
  EXPECT_THAT(box.text, ::testing::MatchesRegex(pattern));
  EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
  EXPECT_FALSE(box.icon);
  EXPECT_EQ(run.exitCode, std::optional<DWORD>(exitCode));
}

class WiperFaultTest : public WiperE2eFixture {
 protected:
  // A settings tree that every case but a wipe leaves as it is.
  void SetUp() override {
    WiperE2eFixture::SetUp();
    SeedSettingsTree();
    before_ = Registry().Snapshot(kSettingsRoot);
    ASSERT_FALSE(before_.empty());
  }
  void ExpectSettingsKept() { EXPECT_EQ(Registry().Snapshot(kSettingsRoot), before_); }
  void ExpectSettingsWiped() { EXPECT_FALSE(Registry().KeyExists(kSettingsRoot)); }

 private:
  TreeSnapshot before_;
};

// A start that fails before the window is shown: the user still learns why, in one box with no
// owner, and the program ends with the status in it, having touched nothing.
TEST_F(WiperFaultTest, AStartThatTheWindowSystemRefusesIsReportedInItsBox) {
  for (const char* fault : {"window", "control"}) {
    SCOPED_TRACE(fault);
    const InjectedFault injected(fault);
    const AppProcess app(FaultyAppPath());
    ASSERT_TRUE(app.Started());
    const RunResult run = tdx::e2e::FinishRun(app);
    // The Number is the window system's last error, which differs between systems (Wine's is
    // 1400); never 0.
    const std::optional<DWORD> status =
        run.boxes.empty() ? std::nullopt : ExitCodeAfter(run.boxes.front().text);
    ASSERT_TRUE(status) << "no status in the box";
    EXPECT_NE(*status, 0U);
    ExpectOneBox(run, "^Error\\(\\d+\\) in TDXRegistryWipe: CreateWindowEx failure$", *status);
    ExpectSettingsKept();
  }
}

// Cancel's handler raises (its message cannot be allocated): the failure boundary shows the
// out-of-memory box, the window is unloaded, and the program ends with ERROR_NOT_ENOUGH_MEMORY,
// not with Cancel's ERROR_CANCELLED: nothing said that nothing was wiped.
TEST_F(WiperFaultTest, AHandlerThatRaisesIsReportedInItsBox) {
  const InjectedFault injected("cancel");
  const Wiper& wiper = StartWiper(FaultyAppPath());
  ASSERT_NE(wiper.cancel, nullptr);
  ClickCenter(wiper.cancel);
  ExpectOneBox(FinishRun(), "^Error\\(7\\) in TDXRegistryWipe: Out of memory$",
               ERROR_NOT_ENOUGH_MEMORY);
  ExpectSettingsKept();
}

// Two clicks queued at once: the second reaches the window while the first one's message box
// runs its own loop. Only the first counts: one wipe at most, one box.
struct TwoClicks {
  const char* name;
  HWND Wiper::*first;
  HWND Wiper::*second;
  const char* message;
  bool wiped;
};

void PrintTo(const TwoClicks& c, std::ostream* os) { *os << c.name; }

class WiperTwoClicksTest : public WiperFaultTest,
                           public ::testing::WithParamInterface<TwoClicks> {};

TEST_P(WiperTwoClicksTest, OnlyTheFirstOfTwoQueuedClicksCounts) {
  const TwoClicks& c = GetParam();
  const Wiper& wiper = StartWiper();
  ASSERT_NE(wiper.*c.first, nullptr);
  ASSERT_NE(wiper.*c.second, nullptr);
  ::PostMessageA(wiper.*c.first, BM_CLICK, 0, 0);
  ::PostMessageA(wiper.*c.second, BM_CLICK, 0, 0);
  ExpectOnlyMessageThenExit(c.message);
  if (c.wiped) {
    ExpectSettingsWiped();
  } else {
    ExpectSettingsKept();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, WiperTwoClicksTest,
    ::testing::Values(TwoClicks{"WipeWipe", &Wiper::wipe, &Wiper::wipe, kWiped, true},
                      TwoClicks{"WipeCancel", &Wiper::wipe, &Wiper::cancel, kWiped, true},
                      TwoClicks{"CancelWipe", &Wiper::cancel, &Wiper::wipe, kNotWiped, false}),
    [](const ::testing::TestParamInfo<TwoClicks>& clicks) {
      return std::string(clicks.param.name);
    });

}  // namespace
