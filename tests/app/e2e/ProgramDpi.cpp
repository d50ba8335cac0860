/*
 * Sets LogPixels in the current user's desktop settings for as long as the object lives, then
 * restores the number found before or deletes the value if none was saved.
 */
#include "ProgramDpi.h"

#include <gtest/gtest.h>

namespace tdx::e2e {

ProgramDpi::ProgramDpi(int dpi) {
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                        KEY_READ | KEY_WRITE, nullptr, &desktop_, nullptr) != ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot open Control Panel\\Desktop";
    // The null handle tells the destructor that nothing was changed and nothing needs closing.
    desktop_ = nullptr;
    return;
  }
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = 0;
  // The result is not a test failure here: LogPixels may be absent, and saved_ then stays empty.
  if (::RegQueryValueExA(desktop_, "LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &size) == ERROR_SUCCESS &&
      type == REG_DWORD) {
    saved_ = value;
  }
  const auto pixels = static_cast<DWORD>(dpi);
  EXPECT_EQ(::RegSetValueExA(desktop_, "LogPixels", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&pixels), sizeof pixels),
            ERROR_SUCCESS);
}

ProgramDpi::~ProgramDpi() {
  if (desktop_ == nullptr) {
    return;
  }
  if (saved_) {
    ::RegSetValueExA(desktop_, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*saved_),
                     sizeof *saved_);
  } else {
    ::RegDeleteValueA(desktop_, "LogPixels");
  }
  ::RegCloseKey(desktop_);
}

}  // namespace tdx::e2e
