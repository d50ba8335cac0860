/*
 * Prints a raised error as one braced row, its wide strings turned into ANSI text for the stream.
 */
#include "support/Raised.h"

#include "text/AnsiText.h"

namespace tdx {

void PrintTo(const RaisedError& error, std::ostream* os) {
  *os << "{" << error.Number << ", \"" << ToAnsi(error.Source) << "\", \""
      << ToAnsi(error.Description) << "\", \"" << ToAnsi(error.HelpFile) << "\", "
      << error.HelpContext << "}";
}

}  // namespace tdx
