/*
 * Copies a caught error and later throws that copy anew.
 */
#include "error/SavedErr.h"

namespace tdx {

SavedErr::SavedErr(const RaisedError& pending) : error_(pending) {}

void SavedErr::Raise() const { throw error_; }

}  // namespace tdx
