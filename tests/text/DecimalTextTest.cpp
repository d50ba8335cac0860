// Decimal text for the numbers the program shows: the error's Number, the version's parts and
// the cleanup's counts and statuses, checked against the standard library's own formatting.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "text/DecimalText.h"

namespace tdx {
namespace {

template <typename T>
void ExpectLikeTheStandardLibrary(std::initializer_list<T> values) {
  for (const T value : values) {
    EXPECT_EQ(DecimalText(value), std::to_wstring(value)) << "value " << value;
  }
}

TEST(DecimalText, WritesEveryIntegerAsPlainDecimal) {
  ExpectLikeTheStandardLibrary<std::int32_t>(
      {0, 5, -5, 10, -10, 1018, 2147483647, -2147483647, std::numeric_limits<std::int32_t>::min()});
  ExpectLikeTheStandardLibrary<std::uint16_t>({0, 9, 12, 65535});
  ExpectLikeTheStandardLibrary<std::uint32_t>({0, 259, 4294967295U});
  ExpectLikeTheStandardLibrary<std::int64_t>(
      {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()});
  ExpectLikeTheStandardLibrary<std::uint64_t>({std::numeric_limits<std::uint64_t>::max()});
}

}  // namespace
}  // namespace tdx
