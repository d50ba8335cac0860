#pragma once
// The one font that all three controls share, and how it is chosen: each candidate face is drawn
// on a small canvas and kept only where its bold draws heavier than its regular.

#include <windows.h>

#include "handle/UniqueHandle.h"

namespace tdx::app {

// The header of a 32-bit, top-down device-independent bitmap of that size, as the ink canvas
// draws on.
inline BITMAPINFO TopDownRgb32(int width, int height) noexcept {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// The controls' font: 13.5 points, bold, ANSI, in "MS Sans Serif" or, where that face cannot
// give this size and weight drawn bold, the nearest sans-serif face that can.
inline constexpr const char* kControlFontFace = "MS Sans Serif";
inline constexpr int kControlFontTenthsOfPoint = 135;
inline constexpr LONG kControlFontWeight = FW_BOLD;
// The scalable face that Windows pairs with the bitmap one.
inline constexpr const char* kControlFontStandIn = "Microsoft Sans Serif";

// The character height, in pixels, that 13.5 points make at a DPI.
int ControlFontPixelHeight(int dpiY) noexcept;

// The font as asked of the system, in "MS Sans Serif" unless another face is named. An empty name
// leaves the face to the font mapper: its own sans-serif for the family.
LOGFONTA ControlLogFont(int dpiY, const char* face = kControlFontFace,
                        BYTE outPrecision = OUT_DEFAULT_PRECIS) noexcept;

// How heavily a font draws a sample text, black on white: the pixels darker than mid-grey, and
// the runs they make along each row (each stem that a row crosses is one run).
struct Ink {
  long pixels = 0;
  long runs = 0;
  long singlePixelRuns = 0;
};
Ink InkOf(HFONT font) noexcept;

// Whether a bold draws heavier than its face's regular weight: its mean run at least a fifth
// wider. A face may report weight 700 and still draw the regular's stems (Wine's Tahoma Bold).
bool DrawsHeavier(const Ink& bold, const Ink& regular) noexcept;

// The same face as the font selected into the device context, at regular weight.
UniqueFont RegularOf(HDC dc) noexcept;

// Whether the font selected into the device context is that face (any face for an empty name),
// at the character height that 13.5 points make at the DPI, weight 700, and drawn heavier than
// its regular.
bool IsControlFont(HDC dc, const char* face, int dpiY) noexcept;

// The controls' font for the screen. "MS Sans Serif" is kept where the system gives it at 13.5
// points, drawn bold. A bitmap face has few sizes (Wine's "MS Sans Serif": 11, 13 and 16
// pixels), so where it has not this one, the first that passes of a TrueType "MS Sans Serif",
// the scalable stand-in and the font mapper's own sans-serif is taken, and the
// system's message-box face (as the system maps it) only where none passes.
// Null only when the system makes no font at all; the controls then draw in their own.
UniqueFont CreateControlFont(int dpiY) noexcept;

}  // namespace tdx::app
