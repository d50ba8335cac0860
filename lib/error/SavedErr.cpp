/*
 * Copies an error's fields and later throws them as a new RaisedError.
 */
#include "error/SavedErr.h"

namespace tdx {

SavedErr::SavedErr(const RaisedError& pending)
    : Description(pending.Description),
      HelpContext(pending.HelpContext),
      HelpFile(pending.HelpFile),
      Number(pending.Number),
      Source(pending.Source) {}

void SavedErr::Raise() const {
  // The values follow RaisedError's field order, not this class's; swapped strings would still
  // compile.
  throw RaisedError{Number, Source, Description, HelpFile, HelpContext};
}

}  // namespace tdx
