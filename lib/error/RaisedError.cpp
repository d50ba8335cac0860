/*
 * Fills in the source and empty help fields of a fresh error before throwing it, and renders an
 * error as text.
 */
#include "error/RaisedError.h"

#include <utility>

#include "identity/AppIdentity.h"
#include "text/DecimalText.h"

namespace tdx {

void RaiseError(std::int32_t number, std::wstring description) {
  throw RaisedError{number, App().title, std::move(description), L"", 0};
}

std::wstring FormatErrorMessage(const RaisedError& error) {
  return L"Error(" + DecimalText(error.Number) + L") in " + error.Source + L": " +
         error.Description;
}

}  // namespace tdx
