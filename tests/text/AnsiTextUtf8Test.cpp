// The conversion at the ANSI boundary where the ANSI code page is UTF-8 (this program's manifest
// asks for it): every character is carried exactly, a lone surrogate is not.

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "registry/LibRegistry.h"
#include "registry/SystemRegistry.h"
#include "support/ExactCases.h"
#include "support/TestRegistry.h"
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

// A value read as text is its bytes converted exactly: bytes that are not UTF-8, which only a
// value of another type than REG_SZ can hand over unconverted, give the caller's default.
TEST(AnsiTextUtf8, AValueWhoseBytesAreNotTextOfTheCodePageReadsAsTheDefault) {
  ASSERT_EQ(::GetACP(), static_cast<UINT>(CP_UTF8));
  const std::string path = "Software\\Tandrel\\Utf8";
  const auto registry = test::MakeRegistry(test::StoreKind::Windows);
  registry->RemoveTree(path);
  const struct {
    std::string bytes;  // as stored, REG_BINARY
    std::wstring read;
  } cases[] = {
      {std::string("caf\xc3\xa9\0", 6), L"caf\u00e9"},
      // Without a terminator the last byte is text too, not cut off from its character.
      {std::string("caf\xc3\xa9", 5), L"caf\u00e9"},
      {std::string("caf\xe9\0", 5), L"default"},
      {std::string("\xff\xfe\0", 3), L"default"},
  };
  for (const auto& c : cases) {
    registry->AddValue(path, "Value", REG_BINARY, c.bytes);
    EXPECT_EQ(reg::GetStringValue(reg::SystemRegistry(), reg::kHkeyCurrentUser,
                                  L"Software\\Tandrel\\Utf8", L"Value", L"default"),
              c.read)
        << c.bytes;
  }
  registry->RemoveTree(path);
}

}  // namespace
}  // namespace tdx
