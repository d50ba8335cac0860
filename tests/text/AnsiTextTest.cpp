// The conversion at the ANSI boundary: exact where the code page holds the text, nothing where
// the system would substitute a best fit or its default character.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/ExactCases.h"
#include "text/AnsiText.h"

namespace tdx {
namespace {

TEST(AnsiText, ExactConversionGivesNothingForTextTheCodePageCannotHold) {
  const ExactCase cases[] = {
      {L"", std::string()},
      {L"Plain ASCII ?", std::string("Plain ASCII ?")},
      {L"\u00e9\u00c9\u00ff", std::string("\xe9\xc9\xff")},
      {L"\u20ac\u0153\u2122", std::string("\x80\x9c\x99")},
      {L"\u0081\u008d\u008f\u0090\u009d", std::string("\x81\x8d\x8f\x90\x9d")},  // undefined bytes
      {L"\u0141", std::nullopt},                                                 // best fit "L"
      {L"a\uFF3Cb", std::nullopt},                                               // best fit "\"
      {L"a\u2216b", std::nullopt},                                               // best fit "\"
      {L"\u65e5\u672c", std::nullopt},                                           // no mapping: "??"
      {L"\xD800", std::nullopt},                                                 // lone surrogate
  };
  ExpectExactConversions(cases);
  // A NUL is text like any other here; the registry routines refuse it in names.
  EXPECT_EQ(ToAnsiExact(std::wstring(L"a\0b", 3)), std::string("a\0b", 3));
}

TEST(AnsiText, EveryByteOfTheCodePageRoundTrips) {
  for (int b = 1; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::optional<std::wstring> text = FromAnsiExact(byte);
    ASSERT_TRUE(text.has_value()) << b;
    EXPECT_EQ(ToAnsiExact(*text), byte) << b;
  }
}

TEST(AnsiText, TheShownConversionSubstitutes) {
  EXPECT_EQ(ToAnsi(L"\u65e5 \u00e9"), "? \xe9");
  EXPECT_EQ(FromAnsi("\xe9"), L"\u00e9");
}

}  // namespace
}  // namespace tdx
