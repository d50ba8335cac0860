#pragma once
// Holds a caught error aside while its routine releases what it holds, then raises the very
// same error again, all five fields unchanged.

#include <cstdint>
#include <string>

#include "error/RaisedError.h"

namespace tdx {

class SavedErr final {
 public:
  // Made inside a handler, from the pending error.
  explicit SavedErr(const RaisedError& pending);

  [[noreturn]] void Raise() const;

 private:
  const std::wstring Description;
  const std::int32_t HelpContext;
  const std::wstring HelpFile;
  const std::int32_t Number;
  const std::wstring Source;
};

}  // namespace tdx
