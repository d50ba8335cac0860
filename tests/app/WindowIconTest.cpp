// The real window, made in this process from the program's own code and resources: Form_Load
// gives it the icon group "AAA" in the large and the small size, and its class carries the same
// icon from its creation, before Form_Load runs. (Wine shows another process neither a window's
// icons nor its class icon.)

#include <windows.h>

#include <gtest/gtest.h>

#include "frmRegistryWipe.h"
#include "handle/UniqueHandle.h"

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

}  // namespace
}  // namespace tdx::app
