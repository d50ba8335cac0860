// Off Windows the system code page is taken to be Windows-1252, the one a Western Windows uses.
// Like the system's conversion without best fits, it maps each character to its own byte only.

#include <array>
#include <cstdint>
#include <type_traits>

#include "text/AnsiText.h"

namespace tdx {
namespace {

// Code points of the bytes 0x80 to 0x9F; 0 marks a byte that 1252 leaves undefined.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The byte of a character, or nothing when 1252 has none of its own for it.
std::optional<char> ToByte(wchar_t c) {
  const auto code = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<wchar_t>>(c));
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
    return static_cast<char>(code);
  }
  // Undefined bytes and the control characters of the same value map to each other.
  if (code < 0xA0 && kHigh[code - 0x80] == 0) {
    return static_cast<char>(code);
  }
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] != 0 && kHigh[i] == code) {
      return static_cast<char>(0x80 + i);
    }
  }
  return std::nullopt;
}

wchar_t FromByte(char b) {
  const auto byte = static_cast<unsigned char>(b);
  if (byte >= 0x80 && byte < 0xA0) {
    const char16_t mapped = kHigh[byte - 0x80];
    return mapped != 0 ? static_cast<wchar_t>(mapped) : static_cast<wchar_t>(byte);
  }
  return static_cast<wchar_t>(byte);
}

}  // namespace

std::optional<std::string> ToAnsiExact(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (const wchar_t c : text) {
    const std::optional<char> byte = ToByte(c);
    if (!byte) {
      return std::nullopt;
    }
    bytes.push_back(*byte);
  }
  return bytes;
}

std::optional<std::wstring> FromAnsiExact(std::string_view bytes) {
  // Every byte of 1252 is text.
  std::wstring text;
  text.reserve(bytes.size());
  for (const char b : bytes) {
    text.push_back(FromByte(b));
  }
  return text;
}

std::string ToAnsi(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (const wchar_t c : text) {
    bytes.push_back(ToByte(c).value_or('?'));
  }
  return bytes;
}

std::wstring FromAnsi(std::string_view bytes) { return FromAnsiExact(bytes).value_or(L""); }

}  // namespace tdx
