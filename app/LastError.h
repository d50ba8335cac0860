#pragma once
// A failed call of the window system, raised like every other error of the program.

#include <windows.h>

#include <cstdint>

#include "error/RaisedError.h"

namespace tdx::app {

// Raises the thread's last error with description. A call that failed without setting one
// raises ERROR_INVALID_FUNCTION (1): a Number of 0 would read as no failure at all.
[[noreturn]] inline void RaiseLastError(const wchar_t* description) {
  const auto status = static_cast<std::int32_t>(::GetLastError());
  RaiseError(status != 0 ? status : static_cast<std::int32_t>(ERROR_INVALID_FUNCTION), description);
}

}  // namespace tdx::app
