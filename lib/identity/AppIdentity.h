#pragma once
// Who the running program is, as the family's library needs to know it: the title of its message
// boxes and the Source of the errors that it raises, and the icon group of its windows. The
// library carries no name of its own: each program defines tdx::App() once, and a program that
// names itself nowhere does not link. Each text is plain ASCII, held as the ANSI calls take it and,
// made from that by the compiler, wide.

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

// A program's title and icon group, each in both character types. It only points at texts, so it
// is made from AsciiText constants that live as long as the program.
struct AppIdentity final {
  template <std::size_t TitleSize, std::size_t IconGroupSize>
  consteval AppIdentity(const AsciiText<TitleSize>& titleText,
                        const AsciiText<IconGroupSize>& iconGroupText)
      : titleAnsi(titleText.ansi.data()),
        title(titleText.wide.data()),
        iconGroupAnsi(iconGroupText.ansi.data()),
        iconGroup(iconGroupText.wide.data()) {}

  // The caption of every message box, and the Source of every error that the program raises.
  const char* titleAnsi;
  const wchar_t* title;
  // The icon group in the program's resources that its windows carry.
  const char* iconGroupAnsi;
  const wchar_t* iconGroup;
};

// The identity of the program that the library is built into. The library only declares it: the
// program defines it, for example as
//
//   const tdx::AppIdentity& tdx::App() noexcept {
//     static constexpr AppIdentity kIdentity(kTitle, kIconGroup);  // two AsciiText constants
//     return kIdentity;
//   }
const AppIdentity& App() noexcept;

}  // namespace tdx
