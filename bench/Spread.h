#pragma once
// How the benchmarks report a figure taken over rounds: its median, with the smallest and the
// largest value it was taken from.

#include <algorithm>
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

}  // namespace tdx::bench
