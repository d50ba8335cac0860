// The portable conversion (lib/text/AnsiText_portable.cpp), the one the native build takes for
// the system's Windows-1252, held against the system's own conversion of code page 1252: every
// byte, and every character of the Basic Multilingual Plane. This build compiles it under a
// namespace of its own, tdx_portable, beside the library's conversion through the system.

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/AnsiText.h"

namespace {

constexpr UINT kWindows1252 = 1252;

TEST(PortableWindows1252, EveryByteReadsAsTheSystemReadsIt) {
  for (int b = 0; b <= 0xFF; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t system = 0;
    ASSERT_EQ(::MultiByteToWideChar(kWindows1252, 0, &byte, 1, &system, 1), 1) << b;
    EXPECT_EQ(tdx_portable::FromAnsiExact(std::string(1, byte)), std::wstring(1, system))
        << "byte 0x" << std::hex << b;
  }
}

// Exactly where the system has a byte of the character's own, with best fits and the default
// character ruled out as the library's conversion rules them out.
TEST(PortableWindows1252, EveryCharacterHasTheByteTheSystemGivesItOrNone) {
  for (unsigned code = 1; code <= 0xFFFF; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) {
      continue;  // halves of a surrogate pair: no character of their own
    }
    const auto character = static_cast<wchar_t>(code);
    char byte = 0;
    BOOL usedDefault = FALSE;
    const int written = ::WideCharToMultiByte(kWindows1252, WC_NO_BEST_FIT_CHARS, &character, 1,
                                              &byte, 1, nullptr, &usedDefault);
    ASSERT_EQ(written, 1) << code;
    const std::optional<std::string> system =
        usedDefault != FALSE ? std::nullopt : std::optional<std::string>(std::string(1, byte));
    EXPECT_EQ(tdx_portable::ToAnsiExact(std::wstring(1, character)), system)
        << "U+" << std::hex << code;
  }
}

}  // namespace
