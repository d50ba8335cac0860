#include "ScreenLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

#include "ControlFont.h"
#include "WaitFor.h"
#include "handle/UniqueHandle.h"

namespace tdx::e2e {
namespace {

// A screen capture of one control's client area, as 32-bit pixels.
std::vector<std::uint32_t> CaptureClient(HWND control, int& width, int& height) {
  // Mapping to the null window turns both corners into screen coordinates, which the copy below
  // needs as its source position.
  RECT rect{};
  ::GetClientRect(control, &rect);
  ::MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  width = rect.right - rect.left;
  height = rect.bottom - rect.top;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
  const UniqueWindowDc screen = GetWindowDc();
  const UniqueMemoryDc memory(::CreateCompatibleDC(screen.get()));
  const UniqueBitmap bitmap(::CreateCompatibleBitmap(screen.get(), width, height));
  {
    // The block ends the selection before GetDIBits, which requires a bitmap that is not selected
    // into a device context.
    const UniqueSelection selected = SelectInto(memory.get(), bitmap.get());
    ::BitBlt(memory.get(), 0, 0, width, height, screen.get(), rect.left, rect.top, SRCCOPY);
  }
  BITMAPINFO info = tdx::app::TopDownRgb32(width, height);
  ::GetDIBits(memory.get(), bitmap.get(), 0, static_cast<UINT>(height), pixels.data(), &info,
              DIB_RGB_COLORS);
  return pixels;
}

// A capture's bands and its background: the colour most of its pixels have.
struct Capture {
  std::uint32_t background = 0;
  std::vector<InkBand> bands;
};

Capture CaptureBands(HWND control) {
  int width = 0;
  int height = 0;
  const std::vector<std::uint32_t> pixels = CaptureClient(control, width, height);
  std::map<std::uint32_t, int> counts;
  for (const std::uint32_t pixel : pixels) {
    ++counts[pixel];
  }
  Capture capture;
  if (counts.empty()) {
    return capture;
  }
  capture.background =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  std::vector<InkBand>& bands = capture.bands;
  for (int y = 0; y < height; ++y) {
    const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
    const bool ink =
        std::any_of(row, row + width, [&](std::uint32_t p) { return p != capture.background; });
    if (!ink) {
      continue;
    }
    if (!bands.empty() && bands.back().bottom == y) {
      bands.back().bottom = y + 1;
    } else {
      bands.push_back({y, y + 1});
    }
  }
  return capture;
}

// The colour the label's background has on the screen (a capture's 0xRRGGBB), the buttons'
// face colour of Windows' scheme as the program's window and label are drawn in.
std::uint32_t LabelBackground() {
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  return (static_cast<std::uint32_t>(GetRValue(face)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(face)) << 8) | GetBValue(face);
}

}  // namespace

std::vector<InkBand> InkBands(HWND control) { return CaptureBands(control).bands; }

std::vector<InkBand> ShownLines(HWND control) {
  const HWND window = ::GetAncestor(control, GA_ROOT);
  // What the screen shows of the label counts once the program has drawn all it was asked to:
  // the label shown, no part of the window or the label waiting for its WM_PAINT (one whose
  // painting has begun has none), and a message the program took from its queue after that, so
  // that its painting has ended. Wine's X11 driver puts the drawing on the screen when the
  // program's thread next starts to wait for a message, which Wine 8 lets no other process see
  // (WaitForInputIdle is set once for good; SetCursor does not flush): a capture right after the
  // round trip can still come first. So the lines count when two captures in a row, each after
  // its own round trip, agree and show the label's own background rather than the empty screen
  // of a window not yet put on it.
  std::optional<std::vector<InkBand>> last;
  EXPECT_TRUE(WaitFor([&] {
    RECT update{};
    if (::IsWindowVisible(control) == FALSE || ::GetUpdateRect(window, &update, FALSE) != FALSE ||
        ::GetUpdateRect(control, &update, FALSE) != FALSE) {
      last.reset();
      return false;
    }
    DWORD_PTR result = 0;
    if (::SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL,
                              static_cast<UINT>(kTimeout.count()), &result) == 0) {
      last.reset();
      return false;
    }
    const Capture now = CaptureBands(control);
    if (now.background != LabelBackground()) {
      last.reset();
      return false;
    }
    const bool agreed = last && *last == now.bands && !now.bands.empty();
    last = now.bands;
    return agreed;
  })) << "the control never showed its text";
  return last.value_or(std::vector<InkBand>{});
}

TextMeasure MeasureText(const char* text, int dpi, LONG width) {
  TextMeasure measure;
  const UniqueFont font = tdx::app::CreateControlFont(dpi);
  const UniqueWindowDc screen = GetWindowDc();
  const UniqueSelection selected = SelectInto(screen.get(), font.get());
  char face[LF_FACESIZE] = {};
  ::GetTextFaceA(screen.get(), LF_FACESIZE, face);
  measure.face = face;
  TEXTMETRICA metrics{};
  ::GetTextMetricsA(screen.get(), &metrics);
  measure.lineHeight = metrics.tmHeight;
  // DT_CALCRECT draws nothing: it wraps at this width and moves the bottom down to the text's
  // height.
  measure.needed = RECT{0, 0, width, 0};
  ::DrawTextA(screen.get(), text, -1, &measure.needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_LEFT);
  // A height of 48 with lines of 16 gives 3; metrics left at zero give 0 instead of a division by
  // zero.
  measure.lines = metrics.tmHeight > 0 ? measure.needed.bottom / metrics.tmHeight : 0;
  return measure;
}

}  // namespace tdx::e2e
