#include "Spread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using tdx::bench::MedianInterval;
using tdx::bench::SpreadOf;

// The values 1..n, shuffled: the value is its rank.
std::vector<double> Ranks(int n) {
  std::vector<double> values;
  for (int i = 1; i <= n; ++i) {
    values.push_back(i);
  }
  std::shuffle(values.begin(), values.end(), std::mt19937(7));
  return values;
}

TEST(Spread, MedianOfOddAndEvenCountsWithTheirRange) {
  EXPECT_EQ(SpreadOf({3, 1, 2}).median, 2);
  const auto even = SpreadOf({4, 1, 3, 2});
  EXPECT_EQ(even.median, 2.5);
  EXPECT_EQ(even.min, 1);
  EXPECT_EQ(even.max, 4);
}

// The ranks that the tables of the sign test give for 95 %; with few values, the whole range.
TEST(Spread, MedianIntervalTakesTheRanksOfTheSignTest) {
  struct Case {
    int n;
    double low;
    double high;
  };
  for (const Case c : {Case{1, 1, 1}, Case{5, 1, 5}, Case{6, 1, 6}, Case{10, 2, 9}, Case{20, 6, 15},
                       Case{40, 14, 27}, Case{100, 40, 61}}) {
    const auto interval = MedianInterval(Ranks(c.n));
    EXPECT_EQ(interval.low, c.low) << c.n;
    EXPECT_EQ(interval.high, c.high) << c.n;
  }
}

}  // namespace
