#pragma once
// The window's layout in twips (1/1440 inch) and its conversion to pixels at the screen's DPI,
// and the one font that all three controls share.

#include <windows.h>

#include "Win32Handles.h"

namespace tdx::app {

struct TwipRect {
  int left;
  int top;
  int width;
  int height;
};

struct PixelRect {
  int x;
  int y;
  int cx;
  int cy;
};

struct Dpi {
  int x;
  int y;
};

inline constexpr int kClientWidthTwips = 5700;
inline constexpr int kClientHeightTwips = 2595;
inline constexpr TwipRect kCancelTwips{2880, 1680, 2055, 735};
inline constexpr TwipRect kWipeTwips{720, 1680, 1935, 735};
inline constexpr TwipRect kLabelTwips{240, 240, 5175, 1215};

// 13.5 points, bold, ANSI; a sans-serif face stands in where this one is missing.
inline constexpr const char* kControlFontFace = "MS Sans Serif";
inline constexpr int kControlFontTenthsOfPoint = 135;
inline constexpr LONG kControlFontWeight = FW_BOLD;

// Each coordinate and extent is converted on its own, rounded to the nearest pixel.
int TwipsToPixels(int twips, int dpi) noexcept;
PixelRect ToPixels(const TwipRect& rect, Dpi dpi) noexcept;

// The screen's logical DPI, as the program (DPI aware) sees it.
Dpi ScreenDpi() noexcept;

LOGFONTA ControlLogFont(int dpiY) noexcept;
UniqueFont CreateControlFont(int dpiY) noexcept;

}  // namespace tdx::app
