#include "ControlFont.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tdx::app {
namespace {

constexpr int kTenthsOfPointPerInch = 720;

struct FaceRequest {
  const char* face;
  BYTE outPrecision;
};

// The type designers' word: round and straight stems, ascenders and descenders.
constexpr const char kInkSample[] = "Hamburgefonstiv";
constexpr int kInkSampleLength = static_cast<int>(sizeof kInkSample - 1);
// Far beyond any face at 13.5 points; a font that asks for more draws no ink and is refused.
constexpr int kInkCanvasLimit = 4096;
// A pixel is ink where its red, green and blue sum below mid-grey's.
constexpr unsigned kInkBelow = 3U * 128U;

UniqueFont MakeFont(int dpiY, const FaceRequest& request) noexcept {
  const LOGFONTA font = ControlLogFont(dpiY, request.face, request.outPrecision);
  return UniqueFont(::CreateFontIndirectA(&font));
}

bool IsInk(std::uint32_t pixel) noexcept {
  return (pixel & 0xFFU) + ((pixel >> 8U) & 0xFFU) + ((pixel >> 16U) & 0xFFU) < kInkBelow;
}

// A memory device context with a 32-bit bitmap on which the sample is drawn black on white, made
// once for a bold and its regular.
class InkCanvas {
 public:
  // Out of line: the bold and its regular share one copy of the measurement.
  [[gnu::noinline]] Ink Measure(HFONT font) noexcept {
    Ink ink;
    if (!dc_) {
      return ink;
    }
    const UniqueSelection selected = SelectInto(dc_.get(), font);
    TEXTMETRICA metrics{};
    if (::GetTextMetricsA(dc_.get(), &metrics) == FALSE) {
      return ink;
    }
    // Sized from the metrics, so that the sample is drawn without being measured first: no glyph
    // is wider than the widest, and the room on the right takes the overhang of a slanted or
    // synthesised face.
    const long width = long{kInkSampleLength} * metrics.tmMaxCharWidth + metrics.tmHeight;
    const long height = metrics.tmHeight;
    if (width <= 0 || height <= 0 || width > kInkCanvasLimit || height > kInkCanvasLimit ||
        !Holds(static_cast<int>(width), static_cast<int>(height))) {
      return ink;
    }
    ::PatBlt(dc_.get(), 0, 0, width_, height_, WHITENESS);
    ::SetTextColor(dc_.get(), RGB(0, 0, 0));
    ::SetBkMode(dc_.get(), TRANSPARENT);
    ::TextOutA(dc_.get(), 0, 0, kInkSample, kInkSampleLength);
    ::GdiFlush();
    for (int y = 0; y < height_; ++y) {
      const std::uint32_t* row = bits_ + static_cast<std::ptrdiff_t>(y) * width_;
      long run = 0;
      for (int x = 0; x <= width_; ++x) {
        if (x < width_ && IsInk(row[x])) {
          ++run;
          ++ink.pixels;
        } else if (run > 0) {
          ++ink.runs;
          ink.singlePixelRuns += run == 1 ? 1 : 0;
          run = 0;
        }
      }
    }
    return ink;
  }

 private:
  // Whether the bitmap is at least that large, made larger where it is not.
  bool Holds(int width, int height) noexcept {
    if (bitmap_ && width <= width_ && height <= height_) {
      return true;
    }
    canvas_.reset();
    bitmap_.reset();
    bits_ = nullptr;
    width_ = std::max(width, width_);
    height_ = std::max(height, height_);
    const BITMAPINFO info = TopDownRgb32(width_, height_);
    void* bits = nullptr;
    bitmap_.reset(::CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap_ || bits == nullptr) {
      bitmap_.reset();
      width_ = height_ = 0;
      return false;
    }
    bits_ = static_cast<const std::uint32_t*>(bits);
    canvas_ = SelectInto(dc_.get(), bitmap_.get());
    return true;
  }

  UniqueMemoryDc dc_{::CreateCompatibleDC(nullptr)};
  UniqueBitmap bitmap_;
  // Destroyed first: the bitmap leaves the device context before either is deleted.
  UniqueSelection canvas_;
  const std::uint32_t* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace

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

Ink InkOf(HFONT font) noexcept { return InkCanvas().Measure(font); }

bool DrawsHeavier(const Ink& bold, const Ink& regular) noexcept {
  if (bold.runs == 0 || regular.runs == 0) {
    return false;
  }
  // bold.pixels / bold.runs >= 1.2 * regular.pixels / regular.runs, in integers.
  return 5LL * bold.pixels * regular.runs >= 6LL * regular.pixels * bold.runs;
}

UniqueFont RegularOf(HDC dc) noexcept {
  LOGFONTA font{};
  char given[LF_FACESIZE] = {};
  if (::GetObjectA(::GetCurrentObject(dc, OBJ_FONT), sizeof font, &font) != sizeof font ||
      ::GetTextFaceA(dc, LF_FACESIZE, given) == 0) {
    return UniqueFont();
  }
  // Asked for by the face that the system gave, so that the mapper cannot pick another.
  font.lfWeight = FW_NORMAL;
  std::memcpy(font.lfFaceName, given, sizeof given);
  return UniqueFont(::CreateFontIndirectA(&font));
}

bool IsControlFont(HDC dc, const char* face, int dpiY) noexcept {
  char given[LF_FACESIZE] = {};
  TEXTMETRICA metrics{};
  if (::GetTextFaceA(dc, LF_FACESIZE, given) == 0 || ::GetTextMetricsA(dc, &metrics) == FALSE) {
    return false;
  }
  // The mapper answers a missing face with another one: only the face asked for counts.
  if ((face[0] != '\0' && ::lstrcmpiA(given, face) != 0) ||
      metrics.tmHeight - metrics.tmInternalLeading != ControlFontPixelHeight(dpiY) ||
      metrics.tmWeight != kControlFontWeight) {
    return false;
  }
  const UniqueFont regular = RegularOf(dc);
  if (!regular) {
    return false;
  }
  InkCanvas canvas;
  const Ink bold = canvas.Measure(static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT)));
  return DrawsHeavier(bold, canvas.Measure(regular.get()));
}

UniqueFont CreateControlFont(int dpiY) noexcept {
  const UniqueWindowDc screen = GetWindowDc();
  const HDC dc = screen.get();
  const FaceRequest candidates[] = {
      {kControlFontFace, OUT_DEFAULT_PRECIS},
      {kControlFontFace, OUT_TT_ONLY_PRECIS},
      {kControlFontStandIn, OUT_DEFAULT_PRECIS},
      // No name: the mapper's sans-serif (Arial on Windows, Liberation Sans or DejaVu Sans
      // under Wine).
      {"", OUT_DEFAULT_PRECIS},
  };
  for (const FaceRequest& candidate : candidates) {
    UniqueFont font = MakeFont(dpiY, candidate);
    if (font) {
      const UniqueSelection selected = SelectInto(dc, font.get());
      if (IsControlFont(dc, candidate.face, dpiY)) {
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
