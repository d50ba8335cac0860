#include "Layout.h"

#include <algorithm>
#include <cstring>

namespace tdx::app {
namespace {

constexpr int kTwipsPerInch = 1440;
constexpr int kTenthsOfPointPerInch = 720;

struct FaceRequest {
  const char* face;
  BYTE outPrecision;
};

UniqueFont MakeFont(int dpiY, const FaceRequest& request) noexcept {
  const LOGFONTA font = ControlLogFont(dpiY, request.face, request.outPrecision);
  return UniqueFont(::CreateFontIndirectA(&font));
}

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
  const int growth = std::max(0, textHeight - layout.label.cy);
  layout.label.cy += growth;
  layout.wipe.y += growth;
  layout.cancel.y += growth;
  layout.clientHeight += growth;
  return layout;
}

Dpi ScreenDpi() noexcept {
  const ScreenDc screen;
  return {::GetDeviceCaps(screen.get(), LOGPIXELSX), ::GetDeviceCaps(screen.get(), LOGPIXELSY)};
}

int ControlFontPixelHeight(int dpiY) noexcept {
  return ::MulDiv(kControlFontTenthsOfPoint, dpiY, kTenthsOfPointPerInch);
}

LOGFONTA ControlLogFont(int dpiY, const char* face, BYTE outPrecision) noexcept {
  LOGFONTA font{};
  // A negative height asks for the character height, which is what a point size measures.
  font.lfHeight = -ControlFontPixelHeight(dpiY);
  font.lfWeight = kControlFontWeight;
  font.lfCharSet = ANSI_CHARSET;
  font.lfOutPrecision = outPrecision;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  // FF_SWISS lets the font mapper pick the nearest sans-serif face when this one is missing.
  font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  // The rest of the name stays zero, so a name of the full length is still terminated.
  std::memcpy(font.lfFaceName, face, ::strnlen(face, LF_FACESIZE - 1));
  return font;
}

bool IsDesignFont(HDC dc, const char* face, int dpiY) noexcept {
  char given[LF_FACESIZE] = {};
  TEXTMETRICA metrics{};
  if (::GetTextFaceA(dc, LF_FACESIZE, given) == 0 || ::GetTextMetricsA(dc, &metrics) == FALSE) {
    return false;
  }
  // The mapper answers a missing face with another one: only the face asked for counts.
  return ::lstrcmpiA(given, face) == 0 &&
         metrics.tmHeight - metrics.tmInternalLeading == ControlFontPixelHeight(dpiY) &&
         metrics.tmWeight == kControlFontWeight;
}

UniqueFont CreateControlFont(int dpiY) noexcept {
  const ScreenDc screen;
  const HDC dc = screen.get();
  const FaceRequest candidates[] = {
      {kControlFontFace, OUT_DEFAULT_PRECIS},
      {kControlFontFace, OUT_TT_ONLY_PRECIS},
      {kControlFontStandIn, OUT_DEFAULT_PRECIS},
  };
  for (const FaceRequest& candidate : candidates) {
    UniqueFont font = MakeFont(dpiY, candidate);
    if (font) {
      const SelectedObject selected(dc, font.get());
      if (IsDesignFont(dc, candidate.face, dpiY)) {
        return font;
      }
    }
  }
  // Only asked for when no named face will do.
  NONCLIENTMETRICSA system{};
  system.cbSize = sizeof system;
  if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof system, &system, 0) == FALSE) {
    system.lfMessageFont.lfFaceName[0] = '\0';
  }
  return MakeFont(dpiY, {system.lfMessageFont.lfFaceName, OUT_DEFAULT_PRECIS});
}

}  // namespace tdx::app
