#pragma once
// Who the wiper is: the title and icon group that it gives the family's library
// (WiperIdentity.cpp defines tdx::App() from them), and its window's name.

#include "identity/AppIdentity.h"

namespace tdx {

// The caption of every message box, and the Source of every error that the program raises.
inline constexpr AsciiText kAppTitleText("TDXRegistryWipe");
// The icon group in the program's resources that its windows carry.
inline constexpr AsciiText kAppIconGroup("AAA");
// The window's caption, followed by " v" and the version once the program has read it.
inline constexpr AsciiText kAppName("Tandrel Registry Wiper");

}  // namespace tdx
