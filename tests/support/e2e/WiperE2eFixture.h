#pragma once
// The fixture of the end-to-end tests: starts the real TDXRegistryWipe.exe in the test's Wine
// prefix, waits for its window, and checks the message box it ends with. Each test begins and
// ends without the settings root and its look-alike siblings.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppProcess.h"
#include "MessageBoxes.h"
#include "support/TestRegistry.h"

namespace tdx::e2e {

using test::kSettingsRoot;

inline constexpr const char* kWiped = "The Tandrel portion of the registry has been wiped.";
inline constexpr const char* kNotWiped = "The Tandrel portion of the registry has NOT been wiped.";
inline constexpr const char* kWarning =
    "Warning.  You are about to wipe out all Tandrel registry settings.  Are you sure you want "
    "to proceed?";

// How the program ends for its caller: after the wiped message, and after Cancel or a close.
inline constexpr DWORD kWipedExitCode = 0;
inline constexpr DWORD kNotWipedExitCode = ERROR_CANCELLED;
// The exit code after a message: the two above for the wiped and not-wiped messages, a failed
// call's status n for "Error(n) in TDXRegistryWipe: ... failure". Null for any other text, whose
// exit code a test states itself.
std::optional<DWORD> ExitCodeAfter(const std::string& message);

using test::TreeSnapshot;

// The wiper window and its controls, found by their texts and classes.
struct Wiper {
  HWND window = nullptr;
  HWND wipe = nullptr;
  HWND cancel = nullptr;
  HWND label = nullptr;
};

class WiperE2eFixture : public ::testing::Test {
 protected:
  // This process measures the program's windows in its own pixels, whatever the DPI, and Wine
  // decorates the windows itself, unmanaged as in every test prefix: the virtual display has no
  // window manager.
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Starts the program (or another build of it) and waits until its window is in front with the
  // focus on Wipe. A window that never appears fails the test and leaves the handles null.
  const Wiper& StartWiper(const std::string& path = AppPath(),
                          std::optional<POINT> position = std::nullopt);
  // The program's process, once StartWiper has started it.
  [[nodiscard]] const AppProcess& App() const { return app_.value(); }

  // Answers every message box with its OK until the program ends.
  RunResult FinishRun();
  // The program shows exactly one box, "TDXRegistryWipe" with text, only OK and no icon, and
  // then ends with exitCode, by default ExitCodeAfter(text).
  void ExpectOnlyMessageThenExit(const std::string& text,
                                 std::optional<DWORD> exitCode = std::nullopt);
  // The program ends with ERROR_CANCELLED, as after a close, and shows no message box.
  void ExpectSilentExit();
  // Earlier input pressed nothing: Tab still moves the focus to Cancel, and no box is up.
  void ExpectStillWaiting();
  // Chooses Close from the window's system menu, as the title bar does.
  void CloseFromSystemMenu() const;

  // The registry of the test's prefix, the one the program works on, for seeding and checks.
  test::TestRegistry& Registry() { return *registry_; }
  void SeedSiblings();
  TreeSnapshot SiblingsSnapshot();
  // A nested tree of keys and values under the settings root, an empty key among them.
  void SeedSettingsTree();

 private:
  void ClearTestKeys();

  std::unique_ptr<test::TestRegistry> registry_ = test::MakeRegistry(test::StoreKind::Windows);
  std::optional<AppProcess> app_;
  Wiper wiper_;
};

}  // namespace tdx::e2e
