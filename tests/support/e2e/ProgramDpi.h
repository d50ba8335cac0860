#pragma once
// The screen DPI that programs started from now on read, as the Control Panel sets it (the
// LogPixels of HKEY_CURRENT_USER\Control Panel\Desktop), for one scope; the earlier setting
// comes back at its end.

#include <windows.h>

#include <optional>

#include "support/TestHandles.h"

namespace tdx::e2e {

class ProgramDpi final {
 public:
  // A test failure when the setting cannot be written.
  explicit ProgramDpi(int dpi);
  ProgramDpi(const ProgramDpi&) = delete;
  ProgramDpi& operator=(const ProgramDpi&) = delete;
  ProgramDpi(ProgramDpi&&) = delete;
  ProgramDpi& operator=(ProgramDpi&&) = delete;
  ~ProgramDpi();

 private:
  UniqueHkey desktop_;
  std::optional<DWORD> saved_;
};

}  // namespace tdx::e2e
