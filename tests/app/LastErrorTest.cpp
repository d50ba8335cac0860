// A failed window-system call raises its last error, and never a Number of 0.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "LastError.h"
#include "support/Raised.h"

namespace tdx::app {
namespace {

using test::Fresh;
using test::Raised;

TEST(RaiseLastError, RaisesTheLastErrorAndOneWhereTheCallSetNone) {
  struct Case {
    DWORD lastError;
    std::int32_t number;
  };
  const Case cases[] = {
      {0, ERROR_INVALID_FUNCTION},
      {ERROR_NOT_ENOUGH_MEMORY, ERROR_NOT_ENOUGH_MEMORY},
      // A status with the high bit set keeps its bits, as a negative Number.
      {0xC0000022, static_cast<std::int32_t>(0xC0000022)},
  };
  for (const Case& c : cases) {
    ::SetLastError(c.lastError);
    EXPECT_EQ(Raised([] { RaiseLastError(L"CreateWindowEx failure"); }),
              Fresh(c.number, L"CreateWindowEx failure"))
        << c.lastError;
  }
}

}  // namespace
}  // namespace tdx::app
