/*
 * Scales the twips constants to pixels for each axis, then moves what lies below the label down by
 * the height its text lacks.
 */
#include "Layout.h"

#include <windows.h>

#include <algorithm>

#include "handle/UniqueHandle.h"

namespace tdx::app {
namespace {

constexpr int kTwipsPerInch = 1440;

}  // namespace

int TwipsToPixels(int twips, int dpi) noexcept { return ::MulDiv(twips, dpi, kTwipsPerInch); }

PixelRect ToPixels(const TwipRect& rect, Dpi dpi) noexcept {
  return {TwipsToPixels(rect.left, dpi.x), TwipsToPixels(rect.top, dpi.y),
          TwipsToPixels(rect.width, dpi.x), TwipsToPixels(rect.height, dpi.y)};
}

WindowLayout LayoutFor(Dpi dpi, int textHeight) noexcept {
  WindowLayout layout{TwipsToPixels(kClientWidthTwips, dpi.x),
                      TwipsToPixels(kClientHeightTwips, dpi.y), ToPixels(kWipeTwips, dpi),
                      ToPixels(kCancelTwips, dpi), ToPixels(kLabelTwips, dpi)};
  // At 96 DPI the label is 81 pixels high: a text of 100 gives a growth of 19, so the buttons move
  // from 112 to 131 and the client height goes from 173 to 192. A text height of 0 changes
  // nothing.
  const int growth = std::max(0, textHeight - layout.label.cy);
  layout.label.cy += growth;
  layout.wipe.y += growth;
  layout.cancel.y += growth;
  layout.clientHeight += growth;
  return layout;
}

Dpi ScreenDpi() noexcept {
  const UniqueWindowDc screen = GetWindowDc();
  return {::GetDeviceCaps(screen.get(), LOGPIXELSX), ::GetDeviceCaps(screen.get(), LOGPIXELSY)};
}

}  // namespace tdx::app
