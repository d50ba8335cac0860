// The real window, made in this process from the program's own code and resources: Form_Load
// gives it the icon group "AAA" in the large and the small size, and its class carries the same
// icon from its creation. (Wine shows another process neither a window's icons nor its class icon.)

#include <windows.h>

#include <gtest/gtest.h>

#include "frmRegistryWipe.h"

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

}  // namespace
}  // namespace tdx::app
