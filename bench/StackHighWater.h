#pragma once
// Stack high-water marking for the benchmarks. PaintStack fills `bytes` of the stack below its
// caller with a pattern; StackTouched, called from the same function afterwards with the same
// size, gives how many of those bytes the calls made in between overwrote: their deepest reach.

#include <cstddef>

namespace tdx::bench {

inline constexpr unsigned char kStackPaint = 0xA5;

[[gnu::noinline]] inline void PaintStack(std::size_t bytes) {
  auto* region = static_cast<volatile unsigned char*>(__builtin_alloca(bytes));
  for (std::size_t i = 0; i < bytes; ++i) {
    region[i] = kStackPaint;
  }
}

[[gnu::noinline]] inline std::size_t StackTouched(std::size_t bytes) {
  auto* region = static_cast<volatile unsigned char*>(__builtin_alloca(bytes));
  std::size_t untouched = 0;
  while (untouched < bytes && region[untouched] == kStackPaint) {
    ++untouched;
  }
  return bytes - untouched;
}

}  // namespace tdx::bench
