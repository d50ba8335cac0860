/*
 * Overrides one registry value for the object's lifetime. The constructor saves the old value
 * before writing its own, and the destructor writes it back through the same open key. If the key
 * could not be opened, the destructor does nothing.
 */
#include "ProgramDpi.h"

#include <gtest/gtest.h>

namespace tdx::e2e {

ProgramDpi::ProgramDpi(int dpi) {
  HKEY desktop = nullptr;
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                        KEY_READ | KEY_WRITE, nullptr, &desktop, nullptr) != ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot open Control Panel\\Desktop";
    return;
  }
  desktop_.reset(desktop);
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = 0;
  if (::RegQueryValueExA(desktop_.get(), "LogPixels", nullptr, &type,
                         reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
      type == REG_DWORD) {
    saved_ = value;
  }
  const auto pixels = static_cast<DWORD>(dpi);
  EXPECT_EQ(::RegSetValueExA(desktop_.get(), "LogPixels", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&pixels), sizeof pixels),
            ERROR_SUCCESS);
}

ProgramDpi::~ProgramDpi() {
  if (!desktop_) {
    return;
  }
  // saved_ is empty when the constructor read no REG_DWORD there; deleting the value then keeps
  // the test's setting from staying behind.
  if (saved_) {
    ::RegSetValueExA(desktop_.get(), "LogPixels", 0, REG_DWORD,
                     reinterpret_cast<const BYTE*>(&*saved_), sizeof *saved_);
  } else {
    ::RegDeleteValueA(desktop_.get(), "LogPixels");
  }
}

}  // namespace tdx::e2e
