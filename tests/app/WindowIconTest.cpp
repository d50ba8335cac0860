// The real window, made in this process from the program's own code and resources: Form_Load
// gives it and the top-level window at the end of its owner chain the icon group "AAA" in the
// large and the small size, before it sets the caption, and its class carries the same icon from
// its creation, before Form_Load runs. (Wine shows another process neither a window's icons nor
// its class icon.)

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frmRegistryWipe.h"
#include "handle/UniqueHandle.h"
#include "support/TestHandles.h"

namespace tdx::app {
namespace {

LRESULT SharedIcon(int widthMetric, int heightMetric) {
  // Shared images come back as the same handle for the same group and size.
  return reinterpret_cast<LRESULT>(::LoadImageA(::GetModuleHandleA(nullptr), "AAA", IMAGE_ICON,
                                                ::GetSystemMetrics(widthMetric),
                                                ::GetSystemMetrics(heightMetric), LR_SHARED));
}

TEST(WindowIcon, FormLoadSetsTheAppIconInBothSizes) {
  const frmRegistryWipe form(::GetModuleHandleA(nullptr));
  const HWND window = form.Handle();
  ASSERT_NE(window, nullptr);

  const LRESULT big = ::SendMessageA(window, WM_GETICON, ICON_BIG, 0);
  const LRESULT small = ::SendMessageA(window, WM_GETICON, ICON_SMALL, 0);
  EXPECT_NE(big, 0);
  EXPECT_NE(small, 0);
  EXPECT_EQ(big, SharedIcon(SM_CXICON, SM_CYICON));
  EXPECT_EQ(small, SharedIcon(SM_CXSMICON, SM_CYSMICON));
  EXPECT_NE(::GetClassLongPtrA(window, GCLP_HICON), 0U);
  EXPECT_NE(::GetClassLongPtrA(window, GCLP_HICONSM), 0U);
}

// The icons of the first window that receives WM_SETICON on this thread, read as the message
// arrives: its class's and its own.
struct IconsAtFirstSet {
  HWND window = nullptr;
  ULONG_PTR classBig = 0;
  ULONG_PTR classSmall = 0;
  LRESULT ownBig = 0;
  LRESULT ownSmall = 0;
};

IconsAtFirstSet& FirstSet() {
  static IconsAtFirstSet seen;
  return seen;
}

LRESULT CALLBACK RecordFirstSetIcon(int code, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
  IconsAtFirstSet& seen = FirstSet();
  if (code == HC_ACTION && message->message == WM_SETICON && seen.window == nullptr) {
    seen.window = message->hwnd;
    seen.classBig = ::GetClassLongPtrA(message->hwnd, GCLP_HICON);
    seen.classSmall = ::GetClassLongPtrA(message->hwnd, GCLP_HICONSM);
    seen.ownBig = ::SendMessageA(message->hwnd, WM_GETICON, ICON_BIG, 0);
    seen.ownSmall = ::SendMessageA(message->hwnd, WM_GETICON, ICON_SMALL, 0);
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(WindowIcon, ItsClassCarriesTheAppIconInBothSizesBeforeFormLoadSetsIt) {
  FirstSet() = {};
  const UniqueHook hook(
      ::SetWindowsHookExA(WH_CALLWNDPROC, &RecordFirstSetIcon, nullptr, ::GetCurrentThreadId()));
  ASSERT_TRUE(hook);
  const frmRegistryWipe form(::GetModuleHandleA(nullptr));
  ASSERT_NE(form.Handle(), nullptr);

  const IconsAtFirstSet& seen = FirstSet();
  ASSERT_EQ(seen.window, form.Handle()) << "Form_Load sends the window its icon first";
  EXPECT_EQ(seen.ownBig, 0) << "no icon of its own yet";
  EXPECT_EQ(seen.ownSmall, 0);
  EXPECT_EQ(static_cast<LRESULT>(seen.classBig), SharedIcon(SM_CXICON, SM_CYICON));
  EXPECT_EQ(static_cast<LRESULT>(seen.classSmall), SharedIcon(SM_CXSMICON, SM_CYSMICON));
  // Form_Load sets the window's own icons; the class keeps its own.
  EXPECT_EQ(::GetClassLongPtrA(form.Handle(), GCLP_HICON), seen.classBig);
  EXPECT_EQ(::GetClassLongPtrA(form.Handle(), GCLP_HICONSM), seen.classSmall);
}

// The icon and caption messages that reach one window, as a line each, in the order they arrive.
struct SetMessages {
  HWND window = nullptr;
  std::vector<std::string> lines;
};

SetMessages& Recorded() {
  static SetMessages recorded;
  return recorded;
}

std::string IconName(LRESULT icon, int widthMetric, int heightMetric) {
  if (icon == SharedIcon(widthMetric, heightMetric)) {
    return "AAA";
  }
  char name[32] = {};
  std::snprintf(name, sizeof name, "icon %#lx", static_cast<unsigned long>(icon));
  return name;
}

LRESULT CALLBACK RecordSetMessages(int code, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
  SetMessages& recorded = Recorded();
  if (code == HC_ACTION && message->hwnd == recorded.window) {
    if (message->message == WM_SETICON && message->wParam == ICON_BIG) {
      recorded.lines.push_back("big " + IconName(message->lParam, SM_CXICON, SM_CYICON));
    } else if (message->message == WM_SETICON) {
      recorded.lines.push_back("small " + IconName(message->lParam, SM_CXSMICON, SM_CYSMICON));
    } else if (message->message == WM_SETTEXT) {
      recorded.lines.emplace_back("caption");
    }
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Records the messages to the form from the moment that it exists, before Form_Load runs.
LRESULT CALLBACK WatchTheForm(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && Recorded().window == nullptr) {
    Recorded().window = reinterpret_cast<HWND>(wParam);
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(WindowIcon, FormLoadSetsBothIconsOnTheWindowAsItsOwnTopLevelBeforeTheCaption) {
  Recorded() = {};
  const UniqueHook watch(
      ::SetWindowsHookExA(WH_CBT, &WatchTheForm, nullptr, ::GetCurrentThreadId()));
  const UniqueHook record(
      ::SetWindowsHookExA(WH_CALLWNDPROC, &RecordSetMessages, nullptr, ::GetCurrentThreadId()));
  ASSERT_TRUE(watch);
  ASSERT_TRUE(record);
  const frmRegistryWipe form(::GetModuleHandleA(nullptr));
  ASSERT_EQ(Recorded().window, form.Handle());

  // A window without an owner is the top-level window of its own chain: each icon reaches it
  // twice, as the top-level window and as itself, and then the caption is set.
  const std::vector<std::string> expected = {"big AAA", "big AAA", "small AAA", "small AAA",
                                             "caption"};
  std::string seen;
  for (const std::string& line : Recorded().lines) {
    seen += line + "; ";
  }
  EXPECT_EQ(Recorded().lines, expected) << "seen: " << seen;
}

// A bare top-level window of this process, owned by owner when it is not null.
UniqueWindow MakeBareWindow(HWND owner) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &::DefWindowProcA;
  windowClass.hInstance = ::GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "TdxBareOwner";
  ::RegisterClassExA(&windowClass);
  return UniqueWindow(::CreateWindowExA(0, "TdxBareOwner", "", WS_OVERLAPPED, 0, 0, 100, 100, owner,
                                        nullptr, ::GetModuleHandleA(nullptr), nullptr));
}

HWND& OwnerToGive() {
  static HWND owner = nullptr;
  return owner;
}

// Gives the form an owner as its first control is made: after the form exists, before Form_Load.
LRESULT CALLBACK GiveTheFormAnOwner(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    const HWND parent = reinterpret_cast<const CBT_CREATEWNDA*>(lParam)->lpcs->hwndParent;
    char className[64] = {};
    if (parent != nullptr && ::GetWindow(parent, GW_OWNER) == nullptr &&
        ::GetClassNameA(parent, className, static_cast<int>(sizeof className)) > 0 &&
        std::string(className) == frmRegistryWipe::kClassName) {
      ::SetWindowLongPtrA(parent, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(OwnerToGive()));
    }
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(WindowIcon, FormLoadSetsBothIconsOnTheTopLevelWindowAtTheEndOfTheOwnerChain) {
  // The chain: the form, owned by middle, owned by top, which has no owner.
  const UniqueWindow top = MakeBareWindow(nullptr);
  ASSERT_TRUE(top);
  const UniqueWindow middle = MakeBareWindow(top.get());
  ASSERT_TRUE(middle);
  ASSERT_EQ(::GetWindow(middle.get(), GW_OWNER), top.get());
  OwnerToGive() = middle.get();
  const UniqueHook hook(
      ::SetWindowsHookExA(WH_CBT, &GiveTheFormAnOwner, nullptr, ::GetCurrentThreadId()));
  ASSERT_TRUE(hook);
  const frmRegistryWipe form(::GetModuleHandleA(nullptr));
  ASSERT_EQ(::GetWindow(form.Handle(), GW_OWNER), middle.get()) << "the form got no owner";

  const auto icon = [](HWND window, WPARAM size) {
    return ::SendMessageA(window, WM_GETICON, size, 0);
  };
  EXPECT_EQ(icon(top.get(), ICON_BIG), SharedIcon(SM_CXICON, SM_CYICON));
  EXPECT_EQ(icon(top.get(), ICON_SMALL), SharedIcon(SM_CXSMICON, SM_CYSMICON));
  EXPECT_EQ(icon(middle.get(), ICON_BIG), 0) << "the owner between them gets no icon";
  EXPECT_EQ(icon(middle.get(), ICON_SMALL), 0);
  EXPECT_EQ(icon(form.Handle(), ICON_BIG), SharedIcon(SM_CXICON, SM_CYICON));
  EXPECT_EQ(icon(form.Handle(), ICON_SMALL), SharedIcon(SM_CXSMICON, SM_CYSMICON));
}

}  // namespace
}  // namespace tdx::app
