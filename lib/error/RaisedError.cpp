/*
 * Throws a RaisedError with kAppTitle as source and no help reference.
 */
#include "error/RaisedError.h"

#include <utility>

namespace tdx {

void RaiseError(std::int32_t number, std::wstring description) {
  throw RaisedError{number, kAppTitle, std::move(description), L"", 0};
}

}  // namespace tdx
