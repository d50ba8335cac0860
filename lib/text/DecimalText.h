#pragma once
// Integers as plain decimal text: a leading minus where negative, no leading zeros, no digit
// grouping. Written out here because std::to_wstring brings the C library's whole wide printf
// into the program for a few digits.

#include <concepts>
#include <cstddef>
#include <limits>
#include <string>
#include <type_traits>

namespace tdx {

template <std::integral T>
std::wstring DecimalText(T value) {
  using Magnitude = std::make_unsigned_t<T>;
  auto magnitude = static_cast<Magnitude>(value);
  bool negative = false;
  if constexpr (std::is_signed_v<T>) {
    if (value < 0) {
      negative = true;
      // Unsigned negation, so that the smallest value has a magnitude too.
      magnitude = static_cast<Magnitude>(Magnitude{0} - magnitude);
    }
  }
  // Every digit of the widest magnitude, and the sign.
  constexpr std::size_t kMostChars = std::numeric_limits<Magnitude>::digits10 + 2;
  wchar_t chars[kMostChars];
  std::size_t first = kMostChars;
  do {
    chars[--first] = static_cast<wchar_t>(L'0' + static_cast<int>(magnitude % 10U));
    magnitude = static_cast<Magnitude>(magnitude / 10U);
  } while (magnitude != 0);
  if (negative) {
    chars[--first] = L'-';
  }
  return std::wstring(chars + first, chars + kMostChars);
}

}  // namespace tdx
