#pragma once
// The window's layout in twips (1/1440 inch) and its conversion to pixels at the screen's DPI.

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

// The window's client size and its controls' places, in pixels.
struct WindowLayout {
  int clientWidth;
  int clientHeight;
  PixelRect wipe;
  PixelRect cancel;
  PixelRect label;
};

// Each coordinate and extent is converted on its own, rounded to the nearest pixel.
int TwipsToPixels(int twips, int dpi) noexcept;
PixelRect ToPixels(const TwipRect& rect, Dpi dpi) noexcept;

// The layout at a DPI for a warning that needs textHeight pixels as the label wraps it. Where
// the label's 1215 twips hold it, this is the twips layout to the pixel. Where they do not, the
// label grows to fit the text, and the buttons and the client area's lower edge move down by as
// much: every width, the margins and the gap below the label stay as the twips give them.
WindowLayout LayoutFor(Dpi dpi, int textHeight) noexcept;

// The screen's logical DPI, as the program (DPI aware) sees it.
Dpi ScreenDpi() noexcept;

}  // namespace tdx::app
