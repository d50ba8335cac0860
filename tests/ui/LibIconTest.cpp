// The window icon: the exact calls and messages through a recording IconApi, one table over the
// owner chain, the top-level flag and failing loads; then real windows under Wine with the icon
// group "AAA" that this test program carries.

#include "ui/LibIcon.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "handle/UniqueHandle.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Handles that the fake hands out; they only have to be told apart.
template <typename Handle>
Handle Fake(std::uintptr_t value) {
  return reinterpret_cast<Handle>(value);
}

const HWND kWindow = Fake<HWND>(0x10);
const HWND kOwnerA = Fake<HWND>(0x20);
const HWND kOwnerB = Fake<HWND>(0x30);

std::string Name(HWND window) {
  const std::map<HWND, std::string> names{
      {nullptr, "0"}, {kWindow, "W"}, {kOwnerA, "A"}, {kOwnerB, "B"}};
  const auto found = names.find(window);
  return found == names.end() ? "?" : found->second;
}

std::string Hex(std::uintptr_t value) {
  std::ostringstream out;
  out << "0x" << std::hex << value;
  return out.str();
}

// Notes every call as a line of text. Its metrics differ for each index and its instance handle
// changes at each read, so that a swapped metric or an instance handle kept from an earlier read
// shows in the log; the nth load returns 0x100 * n, or 0 when loads fail.
class RecordingIconApi final : public tdx::ui::IconApi {
 public:
  std::map<HWND, HWND> owners;  // window -> owner; absent means no owner
  bool loadsFail = false;
  std::vector<std::string> log;

  HWND GetWindow(HWND window, UINT command) override {
    const auto found = owners.find(window);
    const HWND owner = found == owners.end() ? nullptr : found->second;
    log.push_back("GetWindow(" + Name(window) + ", " + std::to_string(command) + ") -> " +
                  Name(owner));
    return owner;
  }
  int GetSystemMetrics(int index) override {
    const std::map<int, int> metrics{
        {SM_CXICON, 32}, {SM_CYICON, 31}, {SM_CXSMICON, 16}, {SM_CYSMICON, 15}};
    const auto found = metrics.find(index);
    const int value = found == metrics.end() ? 999 : found->second;
    log.push_back("GetSystemMetrics(" + std::to_string(index) + ") -> " + std::to_string(value));
    return value;
  }
  HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height,
                    UINT flags) override {
    ++loads_;
    const HANDLE icon = loadsFail ? nullptr : Fake<HANDLE>(0x100 * loads_);
    log.push_back("LoadImageA(" + Hex(reinterpret_cast<std::uintptr_t>(instance)) + ", " + name +
                  ", " + std::to_string(type) + ", " + std::to_string(width) + ", " +
                  std::to_string(height) + ", " + Hex(flags) + ") -> " +
                  Hex(reinterpret_cast<std::uintptr_t>(icon)));
    return icon;
  }
  LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    const std::map<WPARAM, std::string> sizes{{ICON_BIG, "ICON_BIG"}, {ICON_SMALL, "ICON_SMALL"}};
    const auto size = sizes.find(wParam);
    log.push_back("SendMessageA(" + Name(window) + ", " + Hex(message) + ", " +
                  (size == sizes.end() ? "?" : size->second) + ", " +
                  Hex(static_cast<std::uintptr_t>(lParam)) + ")");
    return 0x7777;  // an earlier icon, which the caller must not use
  }
  HINSTANCE Instance() override {
    ++instances_;
    const auto instance = Fake<HINSTANCE>(0x400000 * instances_);
    log.push_back("Instance() -> " + Hex(reinterpret_cast<std::uintptr_t>(instance)));
    return instance;
  }

 private:
  std::uintptr_t loads_ = 0;
  std::uintptr_t instances_ = 0;
};

enum class Owners { None, Chain };  // Chain: W is owned by A, A by B, and B by no one

// The owner walks that the cases call for.
using Walk = std::vector<std::string>;
const Walk kNoWalk;
const Walk kWalkAlone = {"GetWindow(W, 4) -> 0"};
const Walk kWalkChain = {"GetWindow(W, 4) -> A", "GetWindow(A, 4) -> B", "GetWindow(B, 4) -> 0"};

struct IconCase {
  const char* name;
  HWND window;
  Owners owners;
  bool topLevel;
  bool loadsFail;
  Walk walk;
  std::vector<std::string> receivers;  // of each icon, in order
  const char* group = "AAA";
};

void PrintTo(const IconCase& c, std::ostream* out) { *out << c.name; }

const IconCase kCases[] = {
    {"without the flag no owner is asked for", kWindow, Owners::None, false, false, kNoWalk, {"W"}},
    {"without the flag an owner gets nothing",
     kWindow,
     Owners::Chain,
     false,
     false,
     kNoWalk,
     {"W"}},
    {"a window without owner is its own top level and gets each icon twice",
     kWindow,
     Owners::None,
     true,
     false,
     kWalkAlone,
     {"W", "W"}},
    {"the end of the chain gets each icon just before the window, its middle none",
     kWindow,
     Owners::Chain,
     true,
     false,
     kWalkChain,
     {"B", "W"}},
    {"failed loads without the flag still send each message, with 0",
     kWindow,
     Owners::None,
     false,
     true,
     kNoWalk,
     {"W"}},
    {"failed loads without owner still send every message, with 0",
     kWindow,
     Owners::None,
     true,
     true,
     kWalkAlone,
     {"W", "W"}},
    {"failed loads with an owner but no flag still send each message, with 0",
     kWindow,
     Owners::Chain,
     false,
     true,
     kNoWalk,
     {"W"}},
    {"failed loads along the chain still send every message, with 0",
     kWindow,
     Owners::Chain,
     true,
     true,
     kWalkChain,
     {"B", "W"}},
    {"no window asks for no owner and sends every message to handle 0",
     nullptr,
     Owners::Chain,
     true,
     false,
     kNoWalk,
     {"0", "0"}},
    {"the group it is given is loaded, in the ANSI code page",
     kWindow,
     Owners::None,
     false,
     false,
     kNoWalk,
     {"W"},
     "MAIN_ICON"},
};

// What each size asks for before its load, its load's arguments, and the handle the fake gives.
struct SizeCalls {
  std::vector<std::string> before;
  std::string load;
  std::string icon;
  std::string size;
};

// The whole sequence of a case: the walk, then for each size its two metrics, a fresh instance
// handle, the load, and that load's one handle to every receiver.
std::vector<std::string> ExpectedCalls(const IconCase& c) {
  const SizeCalls sizes[] = {
      {{"GetSystemMetrics(11) -> 32", "GetSystemMetrics(12) -> 31", "Instance() -> 0x400000"},
       std::string("LoadImageA(0x400000, ") + c.group + ", 1, 32, 31, 0x8000)",
       "0x100",
       "ICON_BIG"},
      {{"GetSystemMetrics(49) -> 16", "GetSystemMetrics(50) -> 15", "Instance() -> 0x800000"},
       std::string("LoadImageA(0x800000, ") + c.group + ", 1, 16, 15, 0x8000)",
       "0x200",
       "ICON_SMALL"},
  };
  std::vector<std::string> calls = c.walk;
  for (const SizeCalls& size : sizes) {
    const std::string icon = c.loadsFail ? "0x0" : size.icon;
    calls.insert(calls.end(), size.before.begin(), size.before.end());
    calls.push_back(size.load + " -> " + icon);
    for (const std::string& receiver : c.receivers) {
      std::string message = "SendMessageA(";
      message += receiver;
      message += ", 0x80, " + size.size + ", " + icon + ")";
      calls.push_back(message);
    }
  }
  return calls;
}

class SetIconCalls : public testing::TestWithParam<IconCase> {};

TEST_P(SetIconCalls, AreExactlyTheCallsAndMessagesOfTheCaseInOrder) {
  const IconCase& c = GetParam();
  RecordingIconApi api;
  if (c.owners == Owners::Chain) {
    api.owners = {{kWindow, kOwnerA}, {kOwnerA, kOwnerB}};
  }
  api.loadsFail = c.loadsFail;
  const std::string group = c.group;
  tdx::ui::SetIcon(api, c.window, std::wstring(group.begin(), group.end()), c.topLevel);
  EXPECT_THAT(api.log, ElementsAreArray(ExpectedCalls(c)));
}

INSTANTIATE_TEST_SUITE_P(Table, SetIconCalls, testing::ValuesIn(kCases));

// Real windows ------------------------------------------------------------------------------

// A top-level window of the test's own class.
tdx::UniqueWindow MakeWindow(HWND owner = nullptr) {
  static const ATOM atom = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcA;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "TdxIconTestWindow";
    return ::RegisterClassA(&windowClass);
  }();
  return tdx::UniqueWindow(::CreateWindowExA(0, MAKEINTATOM(atom), "icon test", WS_OVERLAPPEDWINDOW,
                                             CW_USEDEFAULT, CW_USEDEFAULT, 200, 100, owner, nullptr,
                                             ::GetModuleHandleA(nullptr), nullptr));
}

HICON IconOf(const tdx::UniqueWindow& window, WPARAM size) {
  return reinterpret_cast<HICON>(::SendMessageA(window.get(), WM_GETICON, size, 0));
}

struct Size {
  int width;
  int height;
  bool operator==(const Size&) const = default;
};

void PrintTo(const Size& size, std::ostream* out) { *out << size.width << 'x' << size.height; }

Size IconSize(HICON icon) {
  ICONINFO info{};
  if (icon == nullptr || ::GetIconInfo(icon, &info) == FALSE) {
    return {0, 0};
  }
  const tdx::UniqueBitmap colour(info.hbmColor);
  const tdx::UniqueBitmap mask(info.hbmMask);
  BITMAP bitmap{};
  ::GetObjectA(colour.get() != nullptr ? colour.get() : mask.get(), sizeof bitmap, &bitmap);
  return {bitmap.bmWidth, bitmap.bmHeight};
}

// The real user32, with every load and message noted.
class ObservedIconApi final : public tdx::ui::IconApi {
 public:
  struct Load {
    int width;
    int height;
    HANDLE icon;
  };
  std::vector<Load> loads;
  std::vector<std::pair<HWND, LPARAM>> messages;

  HWND GetWindow(HWND window, UINT command) override { return system_.GetWindow(window, command); }
  int GetSystemMetrics(int index) override { return system_.GetSystemMetrics(index); }
  HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height,
                    UINT flags) override {
    const HANDLE icon = system_.LoadImageA(instance, name, type, width, height, flags);
    loads.push_back({width, height, icon});
    return icon;
  }
  LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    messages.emplace_back(window, lParam);
    return system_.SendMessageA(window, message, wParam, lParam);
  }
  HINSTANCE Instance() override { return system_.Instance(); }

 private:
  tdx::ui::IconApi& system_ = tdx::ui::SystemIconApi();
};

const WPARAM kIconSizes[] = {ICON_BIG, ICON_SMALL};

class RealWindows : public testing::Test {
 protected:
  // B owns A, A owns the window W.
  tdx::UniqueWindow b_ = MakeWindow();
  tdx::UniqueWindow a_ = MakeWindow(b_.get());
  tdx::UniqueWindow w_ = MakeWindow(a_.get());

  void SetUp() override {
    ASSERT_NE(w_.get(), nullptr);
    ASSERT_EQ(::GetWindow(w_.get(), GW_OWNER), a_.get());
    ASSERT_EQ(::GetWindow(a_.get(), GW_OWNER), b_.get());
    ASSERT_EQ(::GetWindow(b_.get(), GW_OWNER), nullptr);
  }
};

TEST_F(RealWindows, SetAppIconPutsBothIconsOnTheWindowAndTheEndOfItsOwnerChainOnly) {
  tdx::ui::SetAppIcon(w_.get(), true);

  for (const WPARAM size : kIconSizes) {
    SCOPED_TRACE(size == ICON_BIG ? "ICON_BIG" : "ICON_SMALL");
    EXPECT_NE(IconOf(w_, size), nullptr);
    EXPECT_EQ(IconOf(b_, size), IconOf(w_, size));
    EXPECT_EQ(IconOf(a_, size), nullptr);
  }
  EXPECT_NE(IconOf(w_, ICON_BIG), IconOf(w_, ICON_SMALL));
}

TEST_F(RealWindows, WithoutTheFlagOnlyTheWindowGetsTheIcons) {
  tdx::ui::SetAppIcon(w_.get(), false);

  for (const WPARAM size : kIconSizes) {
    EXPECT_NE(IconOf(w_, size), nullptr);
    EXPECT_EQ(IconOf(a_, size), nullptr);
    EXPECT_EQ(IconOf(b_, size), nullptr);
  }
}

TEST_F(RealWindows, GroupAAALoadsAtTheSystemsIconSizes) {
  ObservedIconApi api;
  tdx::ui::SetIcon(api, w_.get(), L"AAA", true);

  // A fresh Wine prefix at 96 dots per inch gives 32 x 32 and 16 x 16, sizes the group holds.
  EXPECT_EQ(::GetSystemMetrics(SM_CXICON), 32);
  EXPECT_EQ(::GetSystemMetrics(SM_CYICON), 32);
  EXPECT_EQ(::GetSystemMetrics(SM_CXSMICON), 16);
  EXPECT_EQ(::GetSystemMetrics(SM_CYSMICON), 16);
  ASSERT_EQ(api.loads.size(), 2U);
  EXPECT_EQ((Size{api.loads[0].width, api.loads[0].height}),
            (Size{::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON)}));
  EXPECT_EQ((Size{api.loads[1].width, api.loads[1].height}),
            (Size{::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON)}));
  EXPECT_EQ(IconSize(static_cast<HICON>(api.loads[0].icon)), (Size{32, 32}));
  EXPECT_EQ(IconSize(static_cast<HICON>(api.loads[1].icon)), (Size{16, 16}));

  // Shared images: the system hands out the same icon for the same group and size.
  EXPECT_EQ(api.loads[0].icon,
            ::LoadImageA(::GetModuleHandleA(nullptr), "AAA", IMAGE_ICON, 32, 32, LR_SHARED));
  EXPECT_EQ(IconOf(w_, ICON_BIG), api.loads[0].icon);
  EXPECT_EQ(IconOf(w_, ICON_SMALL), api.loads[1].icon);
}

TEST_F(RealWindows, AMissingGroupSendsEveryMessageWithZeroAndRemovesTheIcons) {
  tdx::ui::SetAppIcon(w_.get(), true);
  ASSERT_NE(IconOf(w_, ICON_BIG), nullptr);

  ObservedIconApi api;
  tdx::ui::SetIcon(api, w_.get(), L"NO_SUCH_GROUP", true);

  ASSERT_EQ(api.loads.size(), 2U);
  EXPECT_EQ(api.loads[0].icon, nullptr);
  EXPECT_EQ(api.loads[1].icon, nullptr);
  const std::pair<HWND, LPARAM> b{b_.get(), 0};
  const std::pair<HWND, LPARAM> w{w_.get(), 0};
  EXPECT_THAT(api.messages, ElementsAre(b, w, b, w));
  for (const WPARAM size : kIconSizes) {
    EXPECT_EQ(IconOf(w_, size), nullptr);
    EXPECT_EQ(IconOf(b_, size), nullptr);
  }
}

}  // namespace
