#pragma once
// The lines of text a control shows on the screen, and the lines a text needs in the program's
// own font: together they tell whether a label shows all of its text.

#include <windows.h>

#include <string>
#include <vector>

namespace tdx::e2e {

// Rows [top, bottom) of a control's client area that hold ink: one band for each line of text.
struct InkBand {
  int top;
  int bottom;
  friend bool operator==(const InkBand&, const InkBand&) = default;
};

// The bands of a screen capture of the control's client area; the background is the colour
// most pixels have.
std::vector<InkBand> InkBands(HWND control);
// The bands once the program has drawn all it was asked to and two captures in a row, each
// after a message the program took from its queue, agree; a test failure, and none, when they
// never do.
std::vector<InkBand> ShownLines(HWND control);

// A text measured with the program's control font at a DPI, wrapped as a left-aligned label of
// the given width wraps it.
struct TextMeasure {
  std::string face;  // the face the font maker chose
  LONG lineHeight = 0;
  LONG lines = 0;
  RECT needed{};
};

TextMeasure MeasureText(const char* text, int dpi, LONG width);

}  // namespace tdx::e2e
