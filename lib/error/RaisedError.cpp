#include "error/RaisedError.h"

#include <utility>

#include "identity/AppIdentity.h"

namespace tdx {

void RaiseError(std::int32_t number, std::wstring description) {
  throw RaisedError{number, App().title, std::move(description), L"", 0};
}

}  // namespace tdx
