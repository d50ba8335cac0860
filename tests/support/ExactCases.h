#pragma once
// A table of texts and the bytes their exact conversion must give (nothing where it must
// refuse), checked both ways: what converts must convert back to the same text.

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>

#include "text/AnsiText.h"

namespace tdx {

struct ExactCase {
  const wchar_t* text = L"";
  std::optional<std::string> bytes;
};

inline void ExpectExactConversions(std::span<const ExactCase> cases) {
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(ToAnsi(c.text));
    EXPECT_EQ(ToAnsiExact(c.text), c.bytes);
    if (c.bytes) {
      EXPECT_EQ(FromAnsiExact(*c.bytes), std::wstring(c.text));
    }
  }
}

}  // namespace tdx
