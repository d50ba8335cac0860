#pragma once
// Conversion between the program's wide texts and the system ANSI code page, made only where
// an ANSI entry point of the system is called. Lengths at those calls count the converted bytes.

#include <string>
#include <string_view>

namespace tdx {

// Characters that the code page cannot hold become '?', as the system's own conversion does.
std::string ToAnsi(std::wstring_view text);
std::wstring FromAnsi(std::string_view bytes);

}  // namespace tdx
