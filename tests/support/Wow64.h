#pragma once
// Whether this 32-bit test process runs under WoW64, as on every 64-bit Windows. A test run
// under Wine names the prefix's kind in TDX_WINE_ARCH; a prefix of the other kind is a failure,
// so that a 64-bit variant cannot pass in a 32-bit prefix unnoticed.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace tdx::test {

inline bool RunsUnderWow64() {
  BOOL wow64 = FALSE;
  EXPECT_NE(::IsWow64Process(::GetCurrentProcess(), &wow64), 0);
  if (const char* arch = std::getenv("TDX_WINE_ARCH"); arch != nullptr) {
    EXPECT_EQ(wow64 != FALSE, std::string(arch) == "win64") << "a prefix of kind " << arch;
  }
  return wow64 != FALSE;
}

}  // namespace tdx::test
