#pragma once
// The rounds of the start-up benchmark, apart from how a program is started and timed: the
// warm-up, the order turned from round to round, and the ratio A/B taken within each round.

#include <functional>
#include <optional>
#include <vector>

namespace tdx::bench {

struct Sample {
  double milliseconds = 0;
  double workingSetMb = 0;
};

struct Rounds {
  std::vector<Sample> samples[2];  // A's and B's, of the counted rounds in their order
  std::vector<double> ratios;      // A's time over B's, round by round
  int failedRound = -1;            // the round where a program did not get as far, or -1
};

// Round 0 warms the file cache and Wine's mappings up and is not counted; then `rounds` rounds.
// Each round starts both programs, A first in the even rounds and B first in the odd ones;
// start(i) starts program i (0 for A, 1 for B) and gives its sample, or nothing when the program
// did not get as far, which ends the rounds there.
inline Rounds RunRounds(int rounds, const std::function<std::optional<Sample>(int)>& start) {
  Rounds result;
  for (int round = 0; round <= rounds; ++round) {
    std::optional<Sample> got[2];
    const int first = round % 2;
    got[first] = start(first);
    got[1 - first] = start(1 - first);
    if (!got[0] || !got[1]) {
      result.failedRound = round;
      return result;
    }
    if (round > 0) {
      for (int i = 0; i < 2; ++i) {
        result.samples[i].push_back(*got[i]);
      }
      result.ratios.push_back(got[0]->milliseconds / got[1]->milliseconds);
    }
  }
  return result;
}

}  // namespace tdx::bench
