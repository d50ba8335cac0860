// The real TDXRegistryWipe.exe in a prefix without "MS Sans Serif" (the test run hides it, or
// every font and face replacement the scripts add, as in a user's plain prefix, or gives a wider
// face under the stand-in's name): at 96, 120 and 144 DPI the window draws in the face that this
// kind of prefix gives (TDX_FONT_PREFIX names it), the label shows every line of the warning
// whole, the buttons keep their sizes below it, and Wipe, Cancel and the keys still do what they
// do.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "Layout.h"
#include "support/e2e/ProgramDpi.h"
#include "support/e2e/ScreenLines.h"
#include "support/e2e/WaitFor.h"
#include "support/e2e/WindowQuery.h"
#include "support/e2e/WiperE2eFixture.h"
#include "support/e2e/WiperInputs.h"

namespace {

using namespace tdx::e2e;
using tdx::app::Dpi;
using tdx::app::PixelRect;

struct FontCase {
  const char* name;
  int dpi;
  Input give;
  const char* message;
};

void PrintTo(const FontCase& c, std::ostream* os) { *os << c.name; }

class WiperFontTest : public WiperE2eFixture, public ::testing::WithParamInterface<FontCase> {};

// What each kind of prefix gives at 96, 120 and 144 DPI: the face and the warning's lines.
struct PrefixFonts {
  const char* name;
  const char* faces[3];
  LONG lines[3];
};
constexpr PrefixFonts kPrefixFonts[] = {
    // The project's prefix: Liberation Sans as "Microsoft Sans Serif".
    {"hidden", {"Microsoft Sans Serif", "Microsoft Sans Serif", "Microsoft Sans Serif"}, {3, 3, 3}},
    // No replacements: the font mapper's own sans-serif.
    {"plain", {"Liberation Sans", "Liberation Sans", "Liberation Sans"}, {3, 3, 3}},
    // DejaVu Sans as "Microsoft Sans Serif": wider, so the label grows. At 120 DPI Wine gives it
    // 22 pixels where 23 are asked, and the mapper's own face is taken.
    {"wide", {"Microsoft Sans Serif", "Liberation Sans", "Microsoft Sans Serif"}, {4, 3, 4}},
};

const PrefixFonts* ThisPrefix() {
  const char* name = std::getenv("TDX_FONT_PREFIX");
  for (const PrefixFonts& fonts : kPrefixFonts) {
    if (name != nullptr && std::string(name) == fonts.name) {
      return &fonts;
    }
  }
  return nullptr;
}

RECT ToRect(const PixelRect& r) { return RECT{r.x, r.y, r.x + r.cx, r.y + r.cy}; }

TEST_P(WiperFontTest, ShowsTheWholeWarningAndStillWorks) {
  const FontCase& c = GetParam();
  const ProgramDpi programDpi(c.dpi);
  SeedSettingsTree();
  const TreeSnapshot before = Registry().Snapshot(kSettingsRoot);
  const Wiper& wiper = StartWiper();
  ASSERT_NE(wiper.label, nullptr);
  ASSERT_NE(wiper.wipe, nullptr);

  // The warning in the program's font, wrapped at the label's width: the face the program
  // picks in this prefix, not the missing "MS Sans Serif".
  RECT labelClient{};
  ::GetClientRect(wiper.label, &labelClient);
  const TextMeasure measure = MeasureText(kWarning, c.dpi, labelClient.right);
  EXPECT_NE(measure.face, "MS Sans Serif") << "the prefix still has MS Sans Serif";
  const PrefixFonts* prefix = ThisPrefix();
  ASSERT_NE(prefix, nullptr) << "TDX_FONT_PREFIX names no kind of prefix";
  const std::size_t screen = c.dpi == 96 ? 0 : c.dpi == 120 ? 1 : 2;
  EXPECT_EQ(measure.face, prefix->faces[screen]);
  EXPECT_EQ(measure.lines, prefix->lines[screen]);

  // The twips layout where the label holds the text, otherwise a taller label with the
  // buttons moved down by as much: widths, margins and the gap below the label as the twips give.
  const Dpi dpi{c.dpi, c.dpi};
  const tdx::app::WindowLayout twips = tdx::app::LayoutFor(dpi, 0);
  const int growth = std::max(0L, measure.needed.bottom - twips.label.cy);
  // Liberation Sans, metric-compatible with Arial, wraps the warning in the three lines that the
  // label's 1215 twips hold.
  EXPECT_EQ(growth == 0, measure.lines == 3) << measure.face;
  RECT client{};
  ::GetClientRect(wiper.window, &client);
  const RECT label = RectInClient(wiper.label, wiper.window);
  const RECT wipe = RectInClient(wiper.wipe, wiper.window);
  const RECT cancel = RectInClient(wiper.cancel, wiper.window);
  const auto moved = [growth](PixelRect r, bool grows) {
    if (grows) {
      r.cy += growth;
    } else {
      r.y += growth;
    }
    return ToRect(r);
  };
  EXPECT_EQ(Describe(client), Describe(RECT{0, 0, twips.clientWidth, twips.clientHeight + growth}));
  EXPECT_EQ(Describe(label), Describe(moved(twips.label, true)));
  EXPECT_EQ(Describe(wipe), Describe(moved(twips.wipe, false)));
  EXPECT_EQ(Describe(cancel), Describe(moved(twips.cancel, false)));
  EXPECT_GE(wipe.top, label.bottom) << "Wipe overlaps the warning";
  EXPECT_GE(cancel.top, label.bottom) << "Cancel overlaps the warning";

  // What the label shows on the screen: as many lines as the text needs, the last one ending
  // above the label's lower edge rather than cut off by it.
  const std::vector<InkBand> lines = ShownLines(wiper.label);
  ASSERT_FALSE(lines.empty());
  std::printf(
      "%d DPI: face \"%s\", %ld px lines; the warning needs %ld lines, %ld px; label %ldx%ld px "
      "shows %zu lines, the last ending at row %d; client %ldx%ld px\n",
      c.dpi, measure.face.c_str(), measure.lineHeight, measure.lines, measure.needed.bottom,
      labelClient.right, labelClient.bottom, lines.size(), lines.back().bottom, client.right,
      client.bottom);
  EXPECT_EQ(static_cast<LONG>(lines.size()), measure.lines);
  EXPECT_LE(measure.needed.right, labelClient.right);
  EXPECT_LE(lines.back().bottom, labelClient.bottom) << "the last line of the warning is cut off";
  // Drawn whole: the last line ("... proceed?") reaches as far down its line as the first
  // ("Warning. ...") does, both with a descender.
  const LONG lastLineTop = (measure.lines - 1) * measure.lineHeight;
  EXPECT_EQ(lines.back().bottom - lastLineTop, lines.front().bottom)
      << "the last line of the warning is cut off";

  c.give(wiper);

  ExpectOnlyMessageThenExit(c.message);
  if (std::string(c.message) == kWiped) {
    EXPECT_FALSE(Registry().KeyExists(kSettingsRoot));
  } else {
    EXPECT_EQ(Registry().Snapshot(kSettingsRoot), before);
  }
}

// Each screen gets a mouse and a keyboard case, and a Wipe and a Cancel between them.
INSTANTIATE_TEST_SUITE_P(
    Screens, WiperFontTest,
    ::testing::Values(FontCase{"Dpi96ClickWipe", 96, Click(&Wiper::wipe), kWiped},
                      FontCase{"Dpi96AltC", 96, Keys({VK_MENU, 'C'}), kNotWiped},
                      FontCase{"Dpi120ClickCancel", 120, Click(&Wiper::cancel), kNotWiped},
                      FontCase{"Dpi120Enter", 120, Keys({VK_RETURN}), kWiped},
                      FontCase{"Dpi144AltW", 144, Keys({VK_MENU, 'W'}), kWiped},
                      FontCase{"Dpi144TabToCancelSpace", 144, TabToCancelThen(VK_SPACE),
                               kNotWiped}),
    [](const ::testing::TestParamInfo<FontCase>& param) { return std::string(param.param.name); });

}  // namespace
