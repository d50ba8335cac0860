// End-to-end runs of the real TDXRegistryWipe.exe under Wine. The driver starts the program,
// works its window from outside with real input (mouse clicks and keys through SendInput), reads
// every message box that appears, presses its OK, and checks the registry of the same prefix.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Layout.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Every wait polls with a bound; nothing waits blindly.
constexpr auto kTimeout = 20s;
constexpr auto kPoll = 10ms;

constexpr const char* kWiped = "The Tandrel portion of the registry has been wiped.";
constexpr const char* kNotWiped = "The Tandrel portion of the registry has NOT been wiped.";
constexpr const char* kWarning =
    "Warning.  You are about to wipe out all Tandrel registry settings.  Are you sure you want "
    "to proceed?";

// The program's path in Wine's view of the file system: the build passes the host path.
std::string AppPath() {
  std::string path = TDX_APP_PATH;
  if (!path.empty() && path.front() == '/') {
    path = "Z:" + path;
  }
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

template <typename Predicate>
bool WaitFor(Predicate done, std::chrono::milliseconds timeout = kTimeout) {
  const auto deadline = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The registry, read and written directly, independent of the program's own routines.

class Key final {
 public:
  explicit Key(HKEY key = nullptr) noexcept : key_(key) {}
  Key(Key&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  Key& operator=(Key&&) = delete;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (key_ != nullptr) {
      ::RegCloseKey(key_);
    }
  }
  [[nodiscard]] HKEY get() const noexcept { return key_; }

 private:
  HKEY key_;
};

Key OpenKey(const std::string& path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return Key();
  }
  return Key(key);
}

bool KeyExists(const std::string& path) { return OpenKey(path).get() != nullptr; }

void AddKey(const std::string& path) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
            ERROR_SUCCESS)
      << path;
  const Key owned(key);
}

void AddString(const std::string& path, const std::string& name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
            ERROR_SUCCESS)
      << path;
  const Key owned(key);
  ASSERT_EQ(
      ::RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1)),
      ERROR_SUCCESS);
}

// Adds a subkey beneath an existing key, through a handle of its own: the full path of a
// subkey with a 255-byte name is longer than Wine's ANSI path conversion takes.
void AddSubKey(const std::string& parent, const std::string& name) {
  HKEY parentKey = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, parent.c_str(), 0, KEY_CREATE_SUB_KEY, &parentKey),
            ERROR_SUCCESS);
  const Key ownedParent(parentKey);
  HKEY key = nullptr;
  ASSERT_EQ(
      ::RegCreateKeyExA(parentKey, name.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  const Key owned(key);
}

bool SubKeyExists(const std::string& parent, const std::string& name) {
  const Key parentKey = OpenKey(parent);
  HKEY key = nullptr;
  if (parentKey.get() == nullptr ||
      ::RegOpenKeyExA(parentKey.get(), name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  const Key owned(key);
  return true;
}

void DeleteTree(const std::string& path) { ::RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str()); }

// Every key and value beneath path, as "key" and "key|value" entries with the value's data.
using Snapshot = std::map<std::string, std::string>;

void DumpInto(const std::string& path, Snapshot& out) {
  const Key key = OpenKey(path);
  if (key.get() == nullptr) {
    return;
  }
  out[path] = "<key>";
  for (DWORD index = 0;; ++index) {
    char name[16384];
    DWORD nameLength = sizeof name;
    BYTE data[4096];
    DWORD dataLength = sizeof data;
    DWORD type = 0;
    if (::RegEnumValueA(key.get(), index, name, &nameLength, nullptr, &type, data, &dataLength) !=
        ERROR_SUCCESS) {
      break;
    }
    out[path + "|" + std::string(name, nameLength)] =
        std::to_string(type) + ":" + std::string(reinterpret_cast<const char*>(data), dataLength);
  }
  std::vector<std::string> subKeys;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD nameLength = sizeof name;
    if (::RegEnumKeyExA(key.get(), index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    subKeys.emplace_back(name, nameLength);
  }
  for (const std::string& subKey : subKeys) {
    std::string child = path;
    child += '\\';
    child += subKey;
    DumpInto(child, out);
  }
}

Snapshot Dump(const std::string& path) {
  Snapshot out;
  DumpInto(path, out);
  return out;
}

// Keys whose names begin like the settings root's, which the wipe must never touch.
const std::vector<std::string> kSiblings = {"Software\\TandrelX", "Software\\Tandrel Tools",
                                            "Software\\Tandre"};

void ClearTestKeys() {
  DeleteTree("Software\\Tandrel");
  for (const std::string& sibling : kSiblings) {
    DeleteTree(sibling);
  }
}

void SeedSiblings() {
  AddString("Software\\TandrelX", "Keep", "x");
  AddString("Software\\Tandrel Tools\\Sub", "Keep", "tools");
  AddString("Software\\Tandre", "", "default value");
}

void SeedSettingsTree() {
  AddString("Software\\Tandrel", "Installed", "1");
  AddString("Software\\Tandrel\\Shared", "DataPath", "C:\\Tandrel\\Data");
  AddString("Software\\Tandrel\\Shared\\Paths", "Temp", "C:\\Temp");
  AddString("Software\\Tandrel\\Shared\\Paths\\Deep\\Deeper\\Deepest", "Level", "5");
  AddString("Software\\Tandrel\\Designer\\Recent", "File1", "a.tdx");
  AddString("Software\\Tandrel\\Designer\\Recent", "File2", "b.tdx");
  AddKey("Software\\Tandrel\\Empty");
}

Snapshot SiblingsSnapshot() {
  Snapshot all;
  for (const std::string& sibling : kSiblings) {
    const Snapshot one = Dump(sibling);
    all.insert(one.begin(), one.end());
  }
  return all;
}

// The names of the keys directly beneath Software: a wipe removes "Tandrel" and nothing else.
std::set<std::string> SoftwareKeyNames() {
  std::set<std::string> names;
  const Key key = OpenKey("Software");
  for (DWORD index = 0; key.get() != nullptr; ++index) {
    char name[256];
    DWORD nameLength = sizeof name;
    if (::RegEnumKeyExA(key.get(), index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    names.emplace(name, nameLength);
  }
  return names;
}

// ---------------------------------------------------------------------------------------------
// The program's process: ended and waited for in every case, killed if a test gives up on it.

class AppProcess final {
 public:
  AppProcess() {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string commandLine = "\"" + AppPath() + "\"";
    if (::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                         &startup, &info_) == FALSE) {
      ADD_FAILURE() << "cannot start " << commandLine << ": " << ::GetLastError();
      info_ = {};
    }
  }
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;
  AppProcess(AppProcess&&) = delete;
  AppProcess& operator=(AppProcess&&) = delete;
  ~AppProcess() {
    if (info_.hProcess != nullptr) {
      if (::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(info_.hProcess, 99);
        ::WaitForSingleObject(info_.hProcess, 10000);
      }
      ::CloseHandle(info_.hProcess);
      ::CloseHandle(info_.hThread);
    }
  }

  [[nodiscard]] bool Started() const noexcept { return info_.hProcess != nullptr; }
  [[nodiscard]] DWORD Id() const noexcept { return info_.dwProcessId; }
  [[nodiscard]] bool HasExited() const noexcept {
    return info_.hProcess == nullptr || ::WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0;
  }
  [[nodiscard]] std::optional<DWORD> ExitCode() const noexcept {
    DWORD code = 0;
    if (!HasExited() || ::GetExitCodeProcess(info_.hProcess, &code) == FALSE) {
      return std::nullopt;
    }
    return code;
  }

 private:
  PROCESS_INFORMATION info_{};
};

std::string ClassOf(HWND window) {
  char name[256] = {};
  const int length = ::GetClassNameA(window, name, sizeof name);
  return {name, static_cast<std::size_t>(std::max(length, 0))};
}

std::string TextOf(HWND window) {
  char text[1024] = {};
  const int length = ::GetWindowTextA(window, text, sizeof text);
  return {text, static_cast<std::size_t>(std::max(length, 0))};
}

struct WindowSearch {
  DWORD processId;
  const std::string* className;
  HWND found;
};

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && ::IsWindowVisible(window) != FALSE &&
      ClassOf(window) == *search->className) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// A visible top-level window of the process with the given class, if there is one.
HWND FindTopLevel(DWORD processId, const std::string& className) {
  WindowSearch search{processId, &className, nullptr};
  ::EnumWindows(&MatchTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM param) {
  auto* children = reinterpret_cast<std::vector<HWND>*>(param);
  children->push_back(child);
  return TRUE;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  ::EnumChildWindows(parent, &CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

// ---------------------------------------------------------------------------------------------
// Real input, as a person gives it.

void Send(std::vector<INPUT> inputs) {
  ASSERT_EQ(::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)),
            inputs.size());
}

INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(::MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

// Presses the keys in order and lets them go in reverse order: {VK_MENU, 'W'} is Alt+W.
void PressKeys(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  for (const WORD key : keys) {
    inputs.push_back(KeyInput(key, false));
  }
  for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
    inputs.push_back(KeyInput(*it, true));
  }
  Send(inputs);
}

// Moves the mouse there and, once the cursor has arrived, clicks the left button.
void ClickAt(POINT point) {
  const int width = ::GetSystemMetrics(SM_CXSCREEN);
  const int height = ::GetSystemMetrics(SM_CYSCREEN);
  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dx = MulDiv(point.x, 65535, width - 1);
  move.mi.dy = MulDiv(point.y, 65535, height - 1);
  move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  Send({move});
  EXPECT_TRUE(WaitFor(
      [&] {
        POINT cursor{};
        return ::GetCursorPos(&cursor) != FALSE && cursor.x == point.x && cursor.y == point.y;
      },
      2s))
      << "the cursor did not reach the click point";
  INPUT down{};
  down.type = INPUT_MOUSE;
  down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  INPUT up{};
  up.type = INPUT_MOUSE;
  up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  Send({down, up});
}

void ClickCenter(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  ClickAt({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

void BringToFront(HWND window) {
  ::SetForegroundWindow(window);
  EXPECT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == window; }))
      << "window never came to the foreground";
}

HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info) == FALSE) {
    return nullptr;
  }
  return info.hwndFocus;
}

// ---------------------------------------------------------------------------------------------
// The program's window and its message boxes.

struct Wiper {
  HWND window = nullptr;
  HWND wipe = nullptr;
  HWND cancel = nullptr;
  HWND label = nullptr;
};

Wiper WaitForWiper(const AppProcess& app) {
  Wiper wiper;
  const bool shown = WaitFor([&] {
    wiper.window = FindTopLevel(app.Id(), "frmRegistryWipe");
    return wiper.window != nullptr || app.HasExited();
  });
  if (!shown || wiper.window == nullptr) {
    ADD_FAILURE() << "the wiper window never appeared";
    return {};
  }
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

struct MessageBoxSeen {
  std::string title;
  std::string text;
  std::vector<std::string> buttons;
  bool icon = false;
};

MessageBoxSeen ReadMessageBox(HWND box, HWND& ok) {
  MessageBoxSeen seen;
  seen.title = TextOf(box);
  for (const HWND child : Children(box)) {
    if (::IsWindowVisible(child) == FALSE) {
      continue;
    }
    const std::string className = ClassOf(child);
    const auto style = static_cast<DWORD>(::GetWindowLongA(child, GWL_STYLE));
    if (className == "Button") {
      seen.buttons.push_back(TextOf(child));
      ok = child;
    } else if (className == "Static") {
      // Wine keeps an empty icon static in every box; only one that holds an icon counts.
      if ((style & SS_TYPEMASK) == SS_ICON) {
        seen.icon = seen.icon || ::SendMessageA(child, STM_GETICON, 0, 0) != 0;
      } else if (!TextOf(child).empty()) {
        seen.text += TextOf(child);
      }
    }
  }
  return seen;
}

struct RunResult {
  std::vector<MessageBoxSeen> boxes;
  std::optional<DWORD> exitCode;
};

// Answers every message box with a click on its OK until the program ends, and reports them.
RunResult FinishRun(const AppProcess& app) {
  RunResult result;
  std::map<HWND, Clock::time_point> answered;  // each box and when its OK was last clicked
  const bool ended = WaitFor([&] {
    if (app.HasExited()) {
      return true;
    }
    const HWND box = FindTopLevel(app.Id(), "#32770");
    if (box == nullptr) {
      return false;
    }
    auto [it, isNew] = answered.try_emplace(box, Clock::time_point{});
    HWND ok = nullptr;
    const MessageBoxSeen seen = ReadMessageBox(box, ok);
    if (isNew) {
      result.boxes.push_back(seen);
    }
    // Clicked once the box is ready for input (its button has the focus); clicked again only if
    // a click got lost and the box is still up a while later.
    if (ok != nullptr && FocusOf(box) == ok && Clock::now() - it->second > 2s) {
      if (!isNew) {
        std::printf("clicking OK again\n");
      }
      it->second = Clock::now();
      BringToFront(box);
      ClickCenter(ok);
    }
    return false;
  });
  EXPECT_TRUE(ended) << "the program did not end";
  result.exitCode = app.ExitCode();
  return result;
}

void ExpectOnlyMessage(const RunResult& run, const std::string& text) {
  ASSERT_EQ(run.boxes.size(), 1U) << "expected exactly one message box";
  const MessageBoxSeen& box = run.boxes.front();
  EXPECT_EQ(box.title, "TDXRegistryWipe");
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
  EXPECT_FALSE(box.icon);
  EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
}

void ExpectSilentEnd(const RunResult& run) {
  EXPECT_TRUE(run.boxes.empty()) << "unexpected message: " << run.boxes.front().text;
  EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
}

// Proves that earlier input was handled and pressed nothing: Tab still moves the focus, and no
// message box has appeared.
void ExpectStillWaiting(const AppProcess& app, const Wiper& wiper) {
  PressKeys({VK_TAB});
  EXPECT_TRUE(WaitFor([&] { return FocusOf(wiper.window) == wiper.cancel || app.HasExited(); }));
  EXPECT_FALSE(app.HasExited());
  EXPECT_EQ(FindTopLevel(app.Id(), "#32770"), nullptr);
  EXPECT_EQ(FocusOf(wiper.window), wiper.cancel);
}

void CloseFromSystemMenu(const Wiper& wiper) {
  ::PostMessageA(wiper.window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

class WiperTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Measure the program's windows in its own pixels, whatever DPI it runs at.
    using SetContext = BOOL(WINAPI*)(HANDLE);
    const HMODULE user32 = ::GetModuleHandleA("user32.dll");
    const auto setContext = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
    if (setContext == nullptr ||
        // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
        setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4))) == FALSE) {
      ::SetProcessDPIAware();
    }
    // The virtual display has no X window manager: Wine manages and decorates the windows
    // itself, as Windows does, instead of waiting for a window manager that never answers.
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_WRITE,
                          nullptr, &key, nullptr) == ERROR_SUCCESS) {
      ::RegSetValueExA(key, "Decorated", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
      ::RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
      ::RegCloseKey(key);
    }
  }
  void SetUp() override { ClearTestKeys(); }
  void TearDown() override { ClearTestKeys(); }
};

// ---------------------------------------------------------------------------------------------
// Wipe and Cancel with the mouse.

TEST_F(WiperTest, WipeWithoutSettingsRootReportsWipedAndChangesNothing) {
  SeedSiblings();
  const Snapshot siblings = SiblingsSnapshot();
  const AppProcess app;
  ASSERT_TRUE(app.Started());
  const Wiper wiper = WaitForWiper(app);
  ASSERT_NE(wiper.wipe, nullptr);

  ClickCenter(wiper.wipe);

  ExpectOnlyMessage(FinishRun(app), kWiped);
  EXPECT_FALSE(KeyExists("Software\\Tandrel"));
  EXPECT_EQ(SiblingsSnapshot(), siblings);
}

TEST_F(WiperTest, WipeRemovesTheWholeTreeAndLeavesSimilarlyNamedKeys) {
  SeedSiblings();
  SeedSettingsTree();
  const Snapshot siblings = SiblingsSnapshot();
  std::set<std::string> names = SoftwareKeyNames();
  ASSERT_GT(Dump("Software\\Tandrel").size(), 10U);
  const AppProcess app;
  const Wiper wiper = WaitForWiper(app);
  ASSERT_NE(wiper.wipe, nullptr);

  ClickCenter(wiper.wipe);

  ExpectOnlyMessage(FinishRun(app), kWiped);
  EXPECT_FALSE(KeyExists("Software\\Tandrel"));
  EXPECT_EQ(SiblingsSnapshot(), siblings);
  names.erase("Tandrel");
  EXPECT_EQ(SoftwareKeyNames(), names);
}

TEST_F(WiperTest, CancelReportsNotWipedAndTouchesNothing) {
  SeedSiblings();
  SeedSettingsTree();
  const Snapshot before = Dump("Software\\Tandrel");
  const Snapshot siblings = SiblingsSnapshot();
  const std::set<std::string> names = SoftwareKeyNames();
  const AppProcess app;
  const Wiper wiper = WaitForWiper(app);
  ASSERT_NE(wiper.cancel, nullptr);

  ClickCenter(wiper.cancel);

  ExpectOnlyMessage(FinishRun(app), kNotWiped);
  EXPECT_EQ(Dump("Software\\Tandrel"), before);
  EXPECT_EQ(SiblingsSnapshot(), siblings);
  EXPECT_EQ(SoftwareKeyNames(), names);
}

TEST_F(WiperTest, RefusedDeletionShowsOnlyTheErrorAndKeepsWhatWasNotReached) {
  // A subkey name of 255 bytes does not fit the 255-byte enumeration buffer with its terminator.
  const std::string longName = "Z" + std::string(254, 'z');
  SeedSiblings();
  AddString("Software\\Tandrel\\A\\B", "Value", "gone first");
  AddSubKey("Software\\Tandrel", longName);
  ASSERT_TRUE(SubKeyExists("Software\\Tandrel", longName));
  const Snapshot siblings = SiblingsSnapshot();
  const AppProcess app;
  const Wiper wiper = WaitForWiper(app);
  ASSERT_NE(wiper.wipe, nullptr);

  ClickCenter(wiper.wipe);

  ExpectOnlyMessage(FinishRun(app), "Error(234) in TDXRegistryWipe: RegDeleteKey failure");
  // What was deleted before the failure stays deleted; nothing is tried again.
  EXPECT_FALSE(KeyExists("Software\\Tandrel\\A"));
  EXPECT_TRUE(SubKeyExists("Software\\Tandrel", longName));
  EXPECT_EQ(SiblingsSnapshot(), siblings);
}

// ---------------------------------------------------------------------------------------------
// The keyboard right after start, with the focus on Wipe.

struct KeyCase {
  const char* name;
  std::vector<WORD> keys;
  const char* message;  // null: the key presses nothing
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class WiperKeyTest : public WiperTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(WiperKeyTest, PressesWhatTheKeyNames) {
  const KeyCase& c = GetParam();
  SeedSiblings();
  SeedSettingsTree();
  const Snapshot before = Dump("Software\\Tandrel");
  const Snapshot siblings = SiblingsSnapshot();
  const AppProcess app;
  const Wiper wiper = WaitForWiper(app);
  ASSERT_NE(wiper.wipe, nullptr);

  std::vector<INPUT> inputs;
  for (const WORD key : c.keys) {
    inputs.push_back(KeyInput(key, false));
  }
  for (auto it = c.keys.rbegin(); it != c.keys.rend(); ++it) {
    inputs.push_back(KeyInput(*it, true));
  }
  Send(inputs);

  if (c.message == nullptr) {
    ExpectStillWaiting(app, wiper);
    CloseFromSystemMenu(wiper);
    ExpectSilentEnd(FinishRun(app));
    EXPECT_EQ(Dump("Software\\Tandrel"), before);
  } else {
    ExpectOnlyMessage(FinishRun(app), c.message);
    EXPECT_EQ(KeyExists("Software\\Tandrel"), std::string(c.message) == kNotWiped);
    if (std::string(c.message) == kNotWiped) {
      EXPECT_EQ(Dump("Software\\Tandrel"), before);
    }
  }
  EXPECT_EQ(SiblingsSnapshot(), siblings);
}

INSTANTIATE_TEST_SUITE_P(
    AfterStart, WiperKeyTest,
    ::testing::Values(KeyCase{"Enter", {VK_RETURN}, kWiped}, KeyCase{"Space", {VK_SPACE}, kWiped},
                      KeyCase{"AltW", {VK_MENU, 'W'}, kWiped},
                      KeyCase{"AltC", {VK_MENU, 'C'}, kNotWiped},
                      KeyCase{"Escape", {VK_ESCAPE}, nullptr},
                      // An access key without Alt presses nothing: typing is no command here.
                      KeyCase{"PlainW", {'W'}, nullptr}, KeyCase{"PlainC", {'C'}, nullptr}),
    [](const ::testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

class WiperTabTest : public WiperTest, public ::testing::WithParamInterface<WORD> {};

TEST_P(WiperTabTest, TabWalksWipeAndCancelOnlyAndTheKeyPressesTheFocusedButton) {
  SeedSettingsTree();
  const Snapshot before = Dump("Software\\Tandrel");
  const AppProcess app;
  const Wiper wiper = WaitForWiper(app);
  ASSERT_NE(wiper.wipe, nullptr);
  ASSERT_EQ(FocusOf(wiper.window), wiper.wipe);

  PressKeys({VK_TAB});
  EXPECT_TRUE(WaitFor([&] { return FocusOf(wiper.window) == wiper.cancel; }));
  PressKeys({VK_TAB});
  EXPECT_TRUE(WaitFor([&] { return FocusOf(wiper.window) == wiper.wipe; }));
  PressKeys({VK_SHIFT, VK_TAB});
  EXPECT_TRUE(WaitFor([&] { return FocusOf(wiper.window) == wiper.cancel; }));

  PressKeys({GetParam()});

  ExpectOnlyMessage(FinishRun(app), kNotWiped);
  EXPECT_EQ(Dump("Software\\Tandrel"), before);
}

INSTANTIATE_TEST_SUITE_P(OnCancel, WiperTabTest, ::testing::Values(VK_RETURN, VK_SPACE),
                         [](const ::testing::TestParamInfo<WORD>& param) {
                           return std::string(param.param == VK_RETURN ? "Enter" : "Space");
                         });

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
  const Snapshot before = Dump("Software\\Tandrel");
  const Snapshot siblings = SiblingsSnapshot();
  const std::set<std::string> names = SoftwareKeyNames();
  const AppProcess app;
  const Wiper wiper = WaitForWiper(app);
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
      CloseFromSystemMenu(wiper);
      break;
  }

  ExpectSilentEnd(FinishRun(app));
  EXPECT_EQ(Dump("Software\\Tandrel"), before);
  EXPECT_EQ(SiblingsSnapshot(), siblings);
  EXPECT_EQ(SoftwareKeyNames(), names);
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
// The window as it is shown: caption, frame, icons, and the layout at several DPI settings.

TEST_F(WiperTest, ShowsItsVersionedCaptionFrameAndIcons) {
  const AppProcess app;
  const Wiper wiper = WaitForWiper(app);
  ASSERT_NE(wiper.window, nullptr);

  EXPECT_EQ(TextOf(wiper.window), std::string("Tandrel Registry Wiper v") + TDX_EXPECTED_VERSION);

  const auto style = static_cast<DWORD>(::GetWindowLongA(wiper.window, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(::GetWindowLongA(wiper.window, GWL_EXSTYLE));
  EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
  EXPECT_NE(style & WS_SYSMENU, 0U);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0U);
  EXPECT_NE(exStyle & WS_EX_APPWINDOW, 0U);
  EXPECT_EQ(exStyle & WS_EX_TOOLWINDOW, 0U);
  EXPECT_EQ(::GetWindow(wiper.window, GW_OWNER), nullptr);

  EXPECT_EQ(TextOf(wiper.label), kWarning);
  for (const HWND button : {wiper.wipe, wiper.cancel}) {
    const auto buttonStyle = static_cast<DWORD>(::GetWindowLongA(button, GWL_STYLE));
    EXPECT_EQ(buttonStyle & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON)) << TextOf(button);
    EXPECT_NE(buttonStyle & WS_TABSTOP, 0U);
    EXPECT_NE(::GetDlgCtrlID(button), IDOK);
    EXPECT_NE(::GetDlgCtrlID(button), IDCANCEL);
  }
  const auto labelStyle = static_cast<DWORD>(::GetWindowLongA(wiper.label, GWL_STYLE));
  EXPECT_EQ(labelStyle & SS_TYPEMASK, static_cast<DWORD>(SS_LEFT));
  EXPECT_EQ(labelStyle & (WS_TABSTOP | WS_BORDER | SS_SUNKEN), 0U);
  // The window's icons are checked inside a process of their own (window_icon_tests): Wine
  // answers WM_GETICON and the class icon with 0 to any other process.

  CloseFromSystemMenu(wiper);
  ExpectSilentEnd(FinishRun(app));
}

struct DpiCase {
  int dpi;
  RECT client;
  RECT wipe, cancel, label;  // left, top, right, bottom in the window's client area
};

void PrintTo(const DpiCase& c, std::ostream* os) { *os << c.dpi << " DPI"; }

class WiperDpiTest : public WiperTest, public ::testing::WithParamInterface<DpiCase> {
 protected:
  void SetUp() override {
    WiperTest::SetUp();
    // The DPI a newly started program reads, as the Control Panel sets it.
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                                KEY_READ | KEY_WRITE, nullptr, &desktop_, nullptr),
              ERROR_SUCCESS);
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    if (::RegQueryValueExA(desktop_, "LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                           &size) == ERROR_SUCCESS &&
        type == REG_DWORD) {
      saved_ = value;
    }
    const auto dpi = static_cast<DWORD>(GetParam().dpi);
    ASSERT_EQ(::RegSetValueExA(desktop_, "LogPixels", 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&dpi), sizeof dpi),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    if (saved_) {
      ::RegSetValueExA(desktop_, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*saved_),
                       sizeof *saved_);
    } else {
      ::RegDeleteValueA(desktop_, "LogPixels");
    }
    ::RegCloseKey(desktop_);
    WiperTest::TearDown();
  }

 private:
  HKEY desktop_ = nullptr;
  std::optional<DWORD> saved_;
};

RECT RectInClient(HWND control, HWND window) {
  RECT rect{};
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::string Describe(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// Rows [top, bottom) of a control's client area that hold ink: one band for each line of text.
struct InkBand {
  int top;
  int bottom;
};

// A screen capture of one control's client area, as 32-bit pixels.
std::vector<std::uint32_t> CaptureClient(HWND control, int& width, int& height) {
  RECT rect{};
  ::GetClientRect(control, &rect);
  ::MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  width = rect.right - rect.left;
  height = rect.bottom - rect.top;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
  const tdx::app::ScreenDc screen;
  const HDC memory = ::CreateCompatibleDC(screen.get());
  const HBITMAP bitmap = ::CreateCompatibleBitmap(screen.get(), width, height);
  const HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, screen.get(), rect.left, rect.top, SRCCOPY);
  ::SelectObject(memory, old);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  return pixels;
}

std::vector<InkBand> InkBands(HWND control) {
  int width = 0;
  int height = 0;
  const std::vector<std::uint32_t> pixels = CaptureClient(control, width, height);
  // The background is the colour most pixels have.
  std::map<std::uint32_t, int> counts;
  for (const std::uint32_t pixel : pixels) {
    ++counts[pixel];
  }
  if (counts.empty()) {
    return {};
  }
  const std::uint32_t background =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  std::vector<InkBand> bands;
  for (int y = 0; y < height; ++y) {
    const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
    const bool ink =
        std::any_of(row, row + width, [&](std::uint32_t p) { return p != background; });
    if (!ink) {
      continue;
    }
    if (!bands.empty() && bands.back().bottom == y) {
      bands.back().bottom = y + 1;
    } else {
      bands.push_back({y, y + 1});
    }
  }
  return bands;
}

// The warning measured with the program's own font at a DPI, wrapped as a left-aligned label
// wraps it.
struct WarningMeasure {
  std::string face;
  LONG lineHeight = 0;
  LONG lines = 0;
  RECT needed{};
};

WarningMeasure MeasureWarning(int dpi, LONG width) {
  WarningMeasure measure;
  const tdx::app::UniqueFont font = tdx::app::CreateControlFont(dpi);
  const tdx::app::ScreenDc screen;
  const HGDIOBJ old = ::SelectObject(screen.get(), font.get());
  char face[LF_FACESIZE] = {};
  ::GetTextFaceA(screen.get(), LF_FACESIZE, face);
  measure.face = face;
  TEXTMETRICA metrics{};
  ::GetTextMetricsA(screen.get(), &metrics);
  measure.lineHeight = metrics.tmHeight;
  measure.needed = RECT{0, 0, width, 0};
  ::DrawTextA(screen.get(), kWarning, -1, &measure.needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_LEFT);
  ::SelectObject(screen.get(), old);
  measure.lines = metrics.tmHeight > 0 ? measure.needed.bottom / metrics.tmHeight : 0;
  return measure;
}

TEST_P(WiperDpiTest, LaysOutInTwipsAndShowsTheWholeWarning) {
  const DpiCase& c = GetParam();
  const AppProcess app;
  const Wiper wiper = WaitForWiper(app);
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
  std::vector<InkBand> lines;
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<InkBand> first = InkBands(wiper.label);
    lines = InkBands(wiper.label);
    return !lines.empty() && lines.size() == first.size();
  })) << "the label never showed its text";
  ASSERT_FALSE(lines.empty());
  std::printf("%d DPI: label %ldx%ld px shows %zu lines of text, the last ending at row %d\n",
              c.dpi, labelClient.right, labelClient.bottom, lines.size(), lines.back().bottom);
  EXPECT_LT(lines.back().bottom, labelClient.bottom) << "the last line of the warning is clipped";

  // Where this process sees the same DPI, the program's font and the window system's own
  // wrapping tell how many lines the warning needs: all of them must be on the screen.
  if (tdx::app::ScreenDpi().y == c.dpi) {
    const WarningMeasure measure = MeasureWarning(c.dpi, labelClient.right);
    std::printf("%d DPI: face \"%s\" %ld px high: %ld lines need %ldx%ld px\n", c.dpi,
                measure.face.c_str(), measure.lineHeight, measure.lines, measure.needed.right,
                measure.needed.bottom);
    EXPECT_EQ(measure.face, "MS Sans Serif") << "Wine's own fonts are missing from the prefix";
    EXPECT_LE(measure.needed.right, labelClient.right);
    EXPECT_LE(measure.needed.bottom, labelClient.bottom) << "the warning does not fit the label";
    EXPECT_EQ(static_cast<LONG>(lines.size()), measure.lines);
  }

  CloseFromSystemMenu(wiper);
  ExpectSilentEnd(FinishRun(app));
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
