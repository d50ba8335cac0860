#pragma once
// Conversion between the program's wide texts and the system ANSI code page, made only where
// an ANSI entry point of the system is called. Lengths at those calls count the converted bytes.

#include <optional>
#include <string>
#include <string_view>

namespace tdx {

// The text in the code page exactly as it stands, or nothing when the code page cannot carry
// it so: a character without a counterpart of its own there (which the system would replace by
// a best fit, such as "L" for "Ł", or by '?'), or a conversion that fails.
std::optional<std::string> ToAnsiExact(std::wstring_view text);
// The bytes as text, or nothing when they are not text of the code page.
std::optional<std::wstring> FromAnsiExact(std::string_view bytes);

// For texts that are only shown: characters the code page cannot hold become the system's
// substitutes. A conversion that fails gives the empty text.
std::string ToAnsi(std::wstring_view text);
std::wstring FromAnsi(std::string_view bytes);

}  // namespace tdx
