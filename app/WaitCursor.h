#pragma once
// The system's wait cursor for one scope of work that keeps the window from answering; the
// cursor shown before comes back when the scope ends. Both are shared system cursors: nothing
// is destroyed.

#include <windows.h>

namespace tdx::app {

class WaitCursor final {
 public:
  WaitCursor() noexcept
      : previous_(::SetCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)))) {}  // IDC_WAIT
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
  WaitCursor(WaitCursor&&) = delete;
  WaitCursor& operator=(WaitCursor&&) = delete;
  ~WaitCursor() { ::SetCursor(previous_); }

 private:
  HCURSOR previous_;
};

}  // namespace tdx::app
