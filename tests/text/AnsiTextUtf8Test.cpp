// The conversion at the ANSI boundary where the ANSI code page is UTF-8 (this program's manifest
// asks for it): every character is carried exactly, a lone surrogate is not.

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/ExactCases.h"
#include "text/AnsiText.h"

namespace tdx {
namespace {

TEST(AnsiTextUtf8, ExactConversionCarriesEveryCharacterButALoneSurrogate) {
  ASSERT_EQ(::GetACP(), static_cast<UINT>(CP_UTF8));
  const ExactCase cases[] = {
      {L"", std::string()},
      {L"Plain ASCII ?", std::string("Plain ASCII ?")},
      {L"\u00e9\u0141", std::string("\xc3\xa9\xc5\x81")},
      {L"a\uFF3Cb", std::string("a\xef\xbc\xbc"
                                "b")},
      {L"\u65e5\u672c", std::string("\xe6\x97\xa5\xe6\x9c\xac")},
      {L"\xD800", std::nullopt},
  };
  ExpectExactConversions(cases);
  // Bytes that are not UTF-8 are not text of the code page.
  EXPECT_EQ(FromAnsiExact("\xff"), std::nullopt);
}

}  // namespace
}  // namespace tdx
