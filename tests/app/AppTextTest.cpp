// The window's own texts, the caption built from a file version, the twips-to-pixels layout and
// its growth for a warning that needs more room.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "AppVersion.h"
#include "ControlFont.h"
#include "Layout.h"
#include "error/RaisedError.h"

namespace tdx::app {
namespace {

// Each 32-bit half packs two fields, the first in the high word: 3, 4, 0, 12 gives dwFileVersionMS
// 0x00030004 and dwFileVersionLS 0x0000000C.
VS_FIXEDFILEINFO FileVersion(WORD major, WORD minor, WORD build, WORD revision) {
  VS_FIXEDFILEINFO info{};
  info.dwSignature = VS_FFI_SIGNATURE;
  // Cast before the shift: a WORD is promoted to a signed int, which 65535 << 16 would overflow.
  info.dwFileVersionMS = static_cast<DWORD>(major) << 16 | minor;
  info.dwFileVersionLS = static_cast<DWORD>(build) << 16 | revision;
  return info;
}

struct CaptionCase {
  WORD major, minor, build, revision;
  const wchar_t* caption;
};

// The row 1, 0, 7, 1 shows the omission, as its 7 is nowhere in v1.0.1. The last row holds the
// largest WORD, which would turn negative if a field were read as signed.
TEST(Caption, ShowsMajorMinorAndRevisionButNotTheThirdField) {
  const CaptionCase cases[] = {
      {3, 4, 0, 12, L"Tandrel Registry Wiper v3.4.12"},
      {10, 0, 0, 3, L"Tandrel Registry Wiper v10.0.3"},
      {1, 0, 7, 1, L"Tandrel Registry Wiper v1.0.1"},
      {0, 0, 0, 0, L"Tandrel Registry Wiper v0.0.0"},
      {65535, 65535, 65535, 65535, L"Tandrel Registry Wiper v65535.65535.65535"},
  };
  for (const CaptionCase& c : cases) {
    EXPECT_EQ(FormatCaption(FileVersion(c.major, c.minor, c.build, c.revision)), c.caption);
  }
}

// The help file and the number after it stay out of the text even when filled in. An empty source
// and description still leave the fixed words around them.
TEST(ErrorMessage, JoinsNumberSourceAndDescriptionWithNothingBetween) {
  const struct {
    RaisedError error;
    const wchar_t* text = nullptr;
  } cases[] = {
      {{5, L"TDXRegistryWipe", L"RegDeleteKey failure", L"help.hlp", 12},
       L"Error(5) in TDXRegistryWipe: RegDeleteKey failure"},
      {{234, L"TDXRegistryWipe", L"RegDeleteKey failure", {}, 0},
       L"Error(234) in TDXRegistryWipe: RegDeleteKey failure"},
      {{-2147024891, L"TDXRegistryWipe", L"x", {}, 0}, L"Error(-2147024891) in TDXRegistryWipe: x"},
      {{INT_MIN, {}, {}, {}, 0}, L"Error(-2147483648) in : "},
      {{1000000, L"Src", L"Desc", {}, 0}, L"Error(1000000) in Src: Desc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatErrorMessage(c.error), c.text);
  }
}

// Exact in all four fields, with no tolerance for rounding. It yields only a bool, so the callers
// name the DPI with SCOPED_TRACE.
bool SameRect(const PixelRect& a, const PixelRect& b) {
  return a.x == b.x && a.y == b.y && a.cx == b.cx && a.cy == b.cy;
}

TEST(Layout, TwipsBecomePixelsAtTheScreensDpi) {
  const struct {
    int dpi;
    int clientWidth, clientHeight;
    PixelRect wipe, cancel, label;
    LONG fontHeight;
  } cases[] = {
      {96, 380, 173, {48, 112, 129, 49}, {192, 112, 137, 49}, {16, 16, 345, 81}, -18},
      {120, 475, 216, {60, 140, 161, 61}, {240, 140, 171, 61}, {20, 20, 431, 101}, -23},
      {144, 570, 260, {72, 168, 194, 74}, {288, 168, 206, 74}, {24, 24, 518, 122}, -27},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    const Dpi dpi{c.dpi, c.dpi};
    EXPECT_EQ(TwipsToPixels(kClientWidthTwips, c.dpi), c.clientWidth);
    EXPECT_EQ(TwipsToPixels(kClientHeightTwips, c.dpi), c.clientHeight);
    EXPECT_TRUE(SameRect(ToPixels(kWipeTwips, dpi), c.wipe));
    EXPECT_TRUE(SameRect(ToPixels(kCancelTwips, dpi), c.cancel));
    EXPECT_TRUE(SameRect(ToPixels(kLabelTwips, dpi), c.label));
    const LOGFONTA font = ControlLogFont(c.dpi);
    EXPECT_EQ(font.lfHeight, c.fontHeight);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfCharSet, ANSI_CHARSET);
    EXPECT_EQ(font.lfItalic, 0);
    EXPECT_EQ(font.lfUnderline, 0);
    EXPECT_EQ(font.lfStrikeOut, 0);
    EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(ControlFontPixelHeight(c.dpi), -c.fontHeight);
  }
  // A face name longer than the field keeps its first 31 characters and a terminator.
  const std::string longFace(40, 'F');
  EXPECT_EQ(::strnlen(ControlLogFont(96, longFace.c_str()).lfFaceName, LF_FACESIZE), 31U);
  // Left and width at the horizontal DPI, top and height at the vertical one.
  EXPECT_TRUE(SameRect(ToPixels(kWipeTwips, {96, 192}), {48, 224, 129, 98}));
}

TEST(Layout, IsTheTwipsLayoutWhereTheLabelHoldsTheWarning) {
  for (const int dpi : {96, 120, 144}) {
    SCOPED_TRACE(dpi);
    const Dpi screen{dpi, dpi};
    const PixelRect label = ToPixels(kLabelTwips, screen);
    // A text exactly as high as the label still fits: at 96 DPI the label has 81 pixels, so 80 and
    // 81 both leave the layout alone.
    for (const int textHeight : {0, 40, label.cy - 1, label.cy}) {
      const WindowLayout layout = LayoutFor(screen, textHeight);
      EXPECT_EQ(layout.clientWidth, TwipsToPixels(kClientWidthTwips, dpi));
      EXPECT_EQ(layout.clientHeight, TwipsToPixels(kClientHeightTwips, dpi));
      EXPECT_TRUE(SameRect(layout.wipe, ToPixels(kWipeTwips, screen)));
      EXPECT_TRUE(SameRect(layout.cancel, ToPixels(kCancelTwips, screen)));
      EXPECT_TRUE(SameRect(layout.label, label));
    }
  }
}

// The growth is the text height less the label's height from the twips. At 96 DPI 84 - 81 = 3,
// which moves the buttons from y 112 to 115 and the client height from 173 to 176; at 144 DPI it
// is 124 - 122 = 2.
TEST(Layout, GrowsTheLabelAndMovesTheButtonsDownByAsMuchForALongerText) {
  const struct {
    int dpi;
    int textHeight;
    int clientHeight;
    PixelRect wipe, cancel, label;
  } cases[] = {
      // Four lines of a 21-pixel face at 96 DPI, of 26 and 31 pixels at 120 and 144 DPI.
      {96, 84, 176, {48, 115, 129, 49}, {192, 115, 137, 49}, {16, 16, 345, 84}},
      {120, 104, 219, {60, 143, 161, 61}, {240, 143, 171, 61}, {20, 20, 431, 104}},
      {144, 124, 262, {72, 170, 194, 74}, {288, 170, 206, 74}, {24, 24, 518, 124}},
      {96, 200, 292, {48, 231, 129, 49}, {192, 231, 137, 49}, {16, 16, 345, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    const WindowLayout layout = LayoutFor({c.dpi, c.dpi}, c.textHeight);
    EXPECT_EQ(layout.clientWidth, TwipsToPixels(kClientWidthTwips, c.dpi));
    EXPECT_EQ(layout.clientHeight, c.clientHeight);
    EXPECT_TRUE(SameRect(layout.wipe, c.wipe));
    EXPECT_TRUE(SameRect(layout.cancel, c.cancel));
    EXPECT_TRUE(SameRect(layout.label, c.label));
    // The gap between the label and the buttons, and the margin below them, as the twips give them.
    const Dpi screen{c.dpi, c.dpi};
    // At 96 DPI the gap is 112 - (16 + 81) = 15 before the growth and 115 - (16 + 84) = 15 after
    // it.
    const PixelRect twipsLabel = ToPixels(kLabelTwips, screen);
    const PixelRect twipsWipe = ToPixels(kWipeTwips, screen);
    EXPECT_EQ(layout.wipe.y - (layout.label.y + layout.label.cy),
              twipsWipe.y - (twipsLabel.y + twipsLabel.cy));
    EXPECT_EQ(layout.clientHeight - (layout.wipe.y + layout.wipe.cy),
              TwipsToPixels(kClientHeightTwips, c.dpi) - (twipsWipe.y + twipsWipe.cy));
  }
}

// A bold counts where its mean run across a row is at least a fifth wider than its regular's.
TEST(FontCheck, CountsABoldThatDrawsHeavierThanItsRegular) {
  // The mean run is the first number over the second: 1000 / 500 = 2.0 for the regular, so a bold
  // needs 2.4. 1190 / 500 = 2.38 falls short, 1200 / 500 just reaches it, and 1500 / 750 is 2.0
  // again. A zero second number leaves no mean to compare, and the answer must be false.
  const struct {
    Ink bold, regular;
    bool heavier = false;
  } cases[] = {
      {{1000, 500, 100}, {1000, 500, 100}, false},  // the regular's pixels, as Wine's Tahoma Bold
      {{1190, 500, 0}, {1000, 500, 0}, false},      // just short of a fifth
      {{1200, 500, 0}, {1000, 500, 0}, true},       // a fifth wider
      {{1800, 600, 0}, {1000, 500, 0}, true},       // wider stems in more runs
      {{1500, 750, 0}, {1000, 500, 0}, false},      // more ink only from more, as thin, runs
      {{1000, 0, 0}, {1000, 500, 0}, false},        // nothing drawn
      {{1000, 500, 0}, {0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bold.pixels);
    EXPECT_EQ(DrawsHeavier(c.bold, c.regular), c.heavier);
  }
}

}  // namespace
}  // namespace tdx::app
