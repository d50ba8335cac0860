#pragma once
// Who the program is, in one place: its title, its icon group and its window's name. Each is
// plain ASCII, held as the ANSI calls take it and, made from that by the compiler, wide.

#include <array>
#include <cstddef>

namespace tdx {

// An ASCII text in both character types, each NUL-terminated, so that it needs no conversion at
// the ANSI boundary.
template <std::size_t N>
struct AsciiText {
  std::array<char, N> ansi{};
  std::array<wchar_t, N> wide{};

  consteval explicit AsciiText(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
      // A text outside ASCII is no constant expression: the build stops here.
      if (static_cast<unsigned char>(text[i]) > 0x7FU) {
        throw "not ASCII";
      }
      ansi[i] = text[i];
      wide[i] = static_cast<wchar_t>(text[i]);
    }
  }
};

// The caption of every message box, and the Source of every error that the program raises.
inline constexpr AsciiText kAppTitleText("TDXRegistryWipe");
inline constexpr const wchar_t* kAppTitle = kAppTitleText.wide.data();
// The icon group in the program's resources that its windows carry.
inline constexpr AsciiText kAppIconGroup("AAA");
// The window's caption, followed by " v" and the version once the program has read it.
inline constexpr AsciiText kAppName("Tandrel Registry Wiper");

}  // namespace tdx
