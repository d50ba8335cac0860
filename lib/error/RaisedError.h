#pragma once
// The one kind of failure that travels through the program: raised with `throw`, caught by the
// nearest handler, and shown to the user with its fields exactly as the raiser gave them.

#include <cstdint>
#include <string>

namespace tdx {

struct RaisedError final {
  std::int32_t Number = 0;
  std::wstring Source;
  std::wstring Description;
  std::wstring HelpFile;
  std::int32_t HelpContext = 0;

  friend bool operator==(const RaisedError&, const RaisedError&) = default;
};

// A fresh raise names only its number and its description; the source is the running
// program's title, App().title.
[[noreturn]] void RaiseError(std::int32_t number, std::wstring description);

// The family's text of an error: "Error(" Number ") in " Source ": " Description, the Number in
// plain decimal, Source and Description as they stand.
std::wstring FormatErrorMessage(const RaisedError& error);

}  // namespace tdx
