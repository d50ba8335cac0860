#pragma once
// How the benchmarks report a figure taken over rounds: its median, with the smallest and the
// largest value it was taken from, and how closely the rounds pin that median down.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tdx::bench {

struct Spread {
  double median = 0;
  double min = 0;
  double max = 0;
};

// Over at least one value.
inline Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

struct Interval {
  double low = 0;
  double high = 0;
};

// Where the median of what the rounds sample lies with at least 95 % confidence, whatever the
// values' distribution: between the values of ranks k and n + 1 - k (from 1), for the largest k
// that the sign test allows, 2 P(X < k) <= 0.05 with X ~ Binomial(n, 1/2). It takes the rounds
// as independent; where spells of a busy machine span several rounds, the median is less certain
// than this. Over at least one value; with five or fewer, it is the whole range.
inline Interval MedianInterval(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double count = static_cast<double>(n);
  // log(n! / 2^n), so that P(X = i) = exp(logAll - log(i!) - log((n - i)!)).
  const double logAll = std::lgamma(count + 1) - count * std::log(2.0);
  std::size_t k = 1;
  double below = 0;  // P(X < k)
  for (std::size_t i = 0; i < n / 2; ++i) {
    const double x = static_cast<double>(i);
    below += std::exp(logAll - std::lgamma(x + 1) - std::lgamma(count - x + 1));
    if (2 * below > 0.05) {
      break;
    }
    k = i + 1;
  }
  return {values[k - 1], values[n - k]};
}

}  // namespace tdx::bench
