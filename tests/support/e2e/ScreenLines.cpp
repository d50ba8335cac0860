/*
 * Counts the lines of text a control shows by looking at screen pixels, and works out how many
 * lines a text needs. InkBands copies the client area from the screen, takes its commonest colour
 * as background and joins neighbouring rows that hold other colours into bands. ShownLines repeats
 * this until the bands settle. MeasureText needs no control: it lays the text out in the control
 * font, so that its line count can be held against the number of bands.
 */
#include "ScreenLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <utility>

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

}  // namespace

std::vector<InkBand> InkBands(HWND control) {
  int width = 0;
  int height = 0;
  const std::vector<std::uint32_t> pixels = CaptureClient(control, width, height);
  std::map<std::uint32_t, int> counts;
  for (const std::uint32_t pixel : pixels) {
    ++counts[pixel];
  }
  // A client area without pixels has no commonest colour, and the iterator below could not be
  // dereferenced.
  if (counts.empty()) {
    return {};
  }
  const std::uint32_t background =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  std::vector<InkBand> bands;
  for (int y = 0; y < height; ++y) {
    const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
    const bool ink =
        std::any_of(row, row + width, [&](std::uint32_t p) { return p != background; });
    if (!ink) {
      continue;
    }
    // The bottom is exclusive, so it equals y just when the row above held ink: ink in rows 3, 4,
    // 5 and 9 gives {3, 6} and {9, 10}.
    if (!bands.empty() && bands.back().bottom == y) {
      bands.back().bottom = y + 1;
    } else {
      bands.push_back({y, y + 1});
    }
  }
  return bands;
}

std::vector<InkBand> ShownLines(HWND control) {
  // Under load the window system can put a control's drawing on the screen in parts, so that
  // two captures in a row may both show a label with a line still missing.
  constexpr std::chrono::milliseconds kSettled{250};
  std::vector<InkBand> lines;
  Clock::time_point since = Clock::now();
  EXPECT_TRUE(WaitFor([&] {
    std::vector<InkBand> now = InkBands(control);
    const Clock::time_point at = Clock::now();
    // Each change restarts the quarter second. An empty first capture equals the initial list, but
    // the check below keeps waiting for ink.
    if (now != lines) {
      lines = std::move(now);
      since = at;
      return false;
    }
    return !lines.empty() && at - since >= kSettled;
  })) << "the control never showed its text";
  return lines;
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
