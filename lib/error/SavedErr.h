#pragma once
// Holds a caught error aside while its routine releases what it holds, then raises the very
// same error again, all five fields unchanged.

#include "error/RaisedError.h"

namespace tdx {

class SavedErr final {
 public:
  // Made inside a handler, from the pending error.
  explicit SavedErr(const RaisedError& pending);

  [[noreturn]] void Raise() const;

 private:
  // The pending error itself, kept whole, so that Raise cannot drop or alter one of its fields.
  const RaisedError error_;
};

}  // namespace tdx
