#pragma once
// Owns one directory search handle of FindFirstFileA and closes it exactly once.

#include <windows.h>

#include "handle/UniqueHandle.h"

namespace tdx::file {

struct FindTraits {
  using Type = HANDLE;
  static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Type find) noexcept { ::FindClose(find); }
};
using UniqueFind = UniqueHandle<FindTraits>;

}  // namespace tdx::file
