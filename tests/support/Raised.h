#pragma once
// Raised errors in tests: the error a call raised, with all five fields, to compare whole.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "error/RaisedError.h"

namespace tdx {
// Shows a RaisedError's fields in test failures.
void PrintTo(const RaisedError& error, std::ostream* os);
}  // namespace tdx

namespace tdx::test {

// The error that f raised, if it raised one.
template <typename F>
std::optional<RaisedError> Caught(F&& f) {
  try {
    f();
  } catch (const RaisedError& e) {
    return e;
  }
  return std::nullopt;
}

// The error that f raised, or a test failure when it returned normally.
template <typename F>
RaisedError Raised(F&& f) {
  std::optional<RaisedError> error = Caught(f);
  if (!error) {
    ADD_FAILURE() << "nothing was raised";
    return {};
  }
  return *error;
}

// What a fresh raise of the library looks like.
inline RaisedError Fresh(std::int32_t number, const std::wstring& description) {
  return RaisedError{number, L"TDXRegistryWipe", description, L"", 0};
}

}  // namespace tdx::test
