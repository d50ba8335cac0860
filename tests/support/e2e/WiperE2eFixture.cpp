#include "WiperE2eFixture.h"

#include "RealInput.h"
#include "WaitFor.h"
#include "WindowQuery.h"

namespace tdx::e2e {
namespace {

Wiper WaitForWiper(const AppProcess& app) {
  Wiper wiper;
  // The wait also ends when the process exits, so a program that dies early fails at once instead
  // of after the full timeout. That is why the window is checked again below.
  const bool shown = WaitFor([&] {
    wiper.window = FindTopLevel(app.Id(), "frmRegistryWipe");
    return wiper.window != nullptr || app.HasExited();
  });
  if (!shown || wiper.window == nullptr) {
    ADD_FAILURE() << "the wiper window never appeared";
    return {};
  }
  // The buttons are told by their captions, ampersand included, before the class is looked at; of
  // several other Static controls the last one would be kept.
  for (const HWND child : Children(wiper.window)) {
    const std::string text = TextOf(child);
    if (text == "&Wipe") {
      wiper.wipe = child;
    } else if (text == "&Cancel") {
      wiper.cancel = child;
    } else if (ClassOf(child) == "Static") {
      wiper.label = child;
    }
  }
  EXPECT_NE(wiper.wipe, nullptr);
  EXPECT_NE(wiper.cancel, nullptr);
  EXPECT_NE(wiper.label, nullptr);
  // Ready for input once the focus has reached Wipe.
  EXPECT_TRUE(WaitFor([&] { return FocusOf(wiper.window) == wiper.wipe; }))
      << "the focus never reached Wipe";
  BringToFront(wiper.window);
  return wiper;
}

}  // namespace

std::optional<DWORD> ExitCodeAfter(const std::string& message) {
  if (message == kWiped) {
    return kWipedExitCode;
  }
  if (message == kNotWiped) {
    return kNotWipedExitCode;
  }
  const std::string head = "Error(";
  const std::string tail = " failure";
  if (message.rfind(head, 0) != 0 || message.size() < head.size() + tail.size() ||
      message.compare(message.size() - tail.size(), tail.size(), tail) != 0) {
    return std::nullopt;
  }
  DWORD status = 0;
  std::size_t at = head.size();
  for (; at < message.size() && message[at] >= '0' && message[at] <= '9'; ++at) {
    status = status * 10 + static_cast<DWORD>(message[at] - '0');
  }
  if (at == head.size() || message.compare(at, 20, ") in TDXRegistryWipe") != 0) {
    return std::nullopt;
  }
  return status;
}

void WiperE2eFixture::ClearTestKeys() {
  registry_->RemoveTree(kSettingsRoot);
  for (const std::string& sibling : test::SettingsRootLookalikes()) {
    registry_->RemoveTree(sibling);
  }
}

// Keys with names close to the settings root, so that a wipe that reaches too far shows in
// SiblingsSnapshot.
void WiperE2eFixture::SeedSiblings() {
  registry_->AddString("Software\\TandrelX", "Keep", "x");
  registry_->AddString("Software\\Tandrel Tools\\Sub", "Keep", "tools");
  registry_->AddString("Software\\Tandre", "", "default value");
}

TreeSnapshot WiperE2eFixture::SiblingsSnapshot() {
  TreeSnapshot all;
  for (const std::string& sibling : test::SettingsRootLookalikes()) {
    const TreeSnapshot one = registry_->Snapshot(sibling);
    all.insert(one.begin(), one.end());
  }
  return all;
}

void WiperE2eFixture::SeedSettingsTree() {
  const std::string root = kSettingsRoot;
  registry_->AddString(root, "Installed", "1");
  registry_->AddString(root + "\\Shared", "DataPath", "C:\\Tandrel\\Data");
  registry_->AddString(root + "\\Shared\\Paths", "Temp", "C:\\Temp");
  registry_->AddString(root + "\\Shared\\Paths\\Deep\\Deeper\\Deepest", "Level", "5");
  registry_->AddString(root + "\\Designer\\Recent", "File1", "a.tdx");
  registry_->AddString(root + "\\Designer\\Recent", "File2", "b.tdx");
  registry_->AddKey(root + "\\Empty");
}

void WiperE2eFixture::SetUpTestSuite() {
  using SetContext = BOOL(WINAPI*)(HANDLE);
  const HMODULE user32 = ::GetModuleHandleA("user32.dll");
  const auto setContext = reinterpret_cast<SetContext>(
      reinterpret_cast<void*>(::GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  if (setContext == nullptr ||
      // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
      setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4))) == FALSE) {
    ::SetProcessDPIAware();
  }
  const auto registry = test::MakeRegistry(test::StoreKind::Windows);
  registry->AddString("Software\\Wine\\X11 Driver", "Decorated", "N");
}

void WiperE2eFixture::SetUp() { ClearTestKeys(); }

void WiperE2eFixture::TearDown() {
  app_.reset();  // a program still running is ended before its keys go
  ClearTestKeys();
}

const Wiper& WiperE2eFixture::StartWiper(const std::string& path, std::optional<POINT> position) {
  app_.emplace(path, position);
  wiper_ = WaitForWiper(*app_);
  return wiper_;
}

// The qualification picks the free function; the bare name would call this method again without
// end.
RunResult WiperE2eFixture::FinishRun() { return e2e::FinishRun(App()); }

void WiperE2eFixture::ExpectOnlyMessageThenExit(const std::string& text,
                                                std::optional<DWORD> exitCode) {
  if (!exitCode) {
    exitCode = ExitCodeAfter(text);
  }
  ASSERT_TRUE(exitCode) << "no exit code known for \"" << text << "\": the test states it";
  const RunResult run = FinishRun();
  ASSERT_EQ(run.boxes.size(), 1U) << "expected exactly one message box";
  const MessageBoxSeen& box = run.boxes.front();
  EXPECT_EQ(box.title, "TDXRegistryWipe");
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
  EXPECT_FALSE(box.icon);
  EXPECT_EQ(run.exitCode, exitCode);
}

void WiperE2eFixture::ExpectSilentExit() {
  const RunResult run = FinishRun();
  EXPECT_TRUE(run.boxes.empty()) << "unexpected message: " << run.boxes.front().text;
  EXPECT_EQ(run.exitCode, std::optional<DWORD>(kNotWipedExitCode));
}

void WiperE2eFixture::ExpectStillWaiting() {
  const AppProcess& app = App();
  // Tab queues behind the earlier input, so once the focus reaches Cancel that input has been
  // handled and a missing dialog means something.
  PressKeys({VK_TAB});
  EXPECT_TRUE(WaitFor([&] { return FocusOf(wiper_.window) == wiper_.cancel || app.HasExited(); }));
  EXPECT_FALSE(app.HasExited());
  EXPECT_EQ(FindTopLevel(app.Id(), "#32770"), nullptr);
  EXPECT_EQ(FocusOf(wiper_.window), wiper_.cancel);
}

// Posting returns at once; a sent message could block the test while the program shows a message
// box.
void WiperE2eFixture::CloseFromSystemMenu() const {
  ::PostMessageA(wiper_.window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace tdx::e2e
