#include "startup/StartupRounds.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "Spread.h"

namespace {

using tdx::bench::Rounds;
using tdx::bench::RunRounds;
using tdx::bench::Sample;
using tdx::bench::SpreadOf;

TEST(StartupRounds, TakesEachRoundsAOverBAfterTheWarmUpWithTheOrderTurned) {
  // Each program's time in rounds 0 (the warm-up) to 3.
  const double times[2][4] = {{1000, 30, 12, 50}, {1, 10, 6, 100}};
  std::vector<int> order;
  int started[2] = {0, 0};
  const Rounds done = RunRounds(3, [&](int program) -> std::optional<Sample> {
    order.push_back(program);
    return Sample{times[program][started[program]++], 0};
  });
  EXPECT_EQ(done.failedRound, -1);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 1, 0, 0, 1, 1, 0}));
  EXPECT_EQ(done.ratios, (std::vector<double>{3, 2, 0.5}));
  // The median of the rounds' own ratios, not the ratio of the medians (30 / 10).
  EXPECT_EQ(SpreadOf(done.ratios).median, 2);
  for (int program = 0; program < 2; ++program) {
    ASSERT_EQ(done.samples[program].size(), 3U);
    for (std::size_t round = 1; round <= 3; ++round) {
      EXPECT_EQ(done.samples[program][round - 1].milliseconds, times[program][round]);
    }
  }
}

TEST(StartupRounds, EndAtTheRoundWhereAProgramDidNotGetAsFar) {
  int starts = 0;
  // The sixth start is round 2's second, of B.
  const Rounds done = RunRounds(5, [&](int /*program*/) -> std::optional<Sample> {
    return ++starts == 6 ? std::nullopt : std::optional<Sample>(Sample{1, 0});
  });
  EXPECT_EQ(done.failedRound, 2);
  EXPECT_EQ(starts, 6);
  EXPECT_EQ(done.ratios.size(), 1U);
}

}  // namespace
