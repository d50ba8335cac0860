#include "Layout.h"

#include <cstring>

namespace tdx::app {
namespace {

constexpr int kTwipsPerInch = 1440;
constexpr int kTenthsOfPointPerInch = 720;

}  // namespace

int TwipsToPixels(int twips, int dpi) noexcept { return ::MulDiv(twips, dpi, kTwipsPerInch); }

PixelRect ToPixels(const TwipRect& rect, Dpi dpi) noexcept {
  return {TwipsToPixels(rect.left, dpi.x), TwipsToPixels(rect.top, dpi.y),
          TwipsToPixels(rect.width, dpi.x), TwipsToPixels(rect.height, dpi.y)};
}

Dpi ScreenDpi() noexcept {
  const ScreenDc screen;
  return {::GetDeviceCaps(screen.get(), LOGPIXELSX), ::GetDeviceCaps(screen.get(), LOGPIXELSY)};
}

LOGFONTA ControlLogFont(int dpiY) noexcept {
  LOGFONTA font{};
  // A negative height asks for the character height, which is what a point size measures.
  font.lfHeight = -::MulDiv(kControlFontTenthsOfPoint, dpiY, kTenthsOfPointPerInch);
  font.lfWeight = kControlFontWeight;
  font.lfCharSet = ANSI_CHARSET;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  // FF_SWISS lets the font mapper pick the nearest sans-serif face when this one is missing.
  font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  std::strncpy(font.lfFaceName, kControlFontFace, LF_FACESIZE - 1);
  return font;
}

UniqueFont CreateControlFont(int dpiY) noexcept {
  const LOGFONTA font = ControlLogFont(dpiY);
  return UniqueFont(::CreateFontIndirectA(&font));
}

}  // namespace tdx::app
