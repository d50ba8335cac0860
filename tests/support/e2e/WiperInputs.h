#pragma once
// Inputs that a case gives the wiper window right after start, with the focus on Wipe.

#include <windows.h>

#include <functional>
#include <vector>

#include "WiperE2eFixture.h"

namespace tdx::e2e {

using Input = std::function<void(const Wiper&)>;

// A mouse click in the middle of one of the buttons.
Input Click(HWND Wiper::*button);
// Keys pressed together, as PressKeys presses them.
Input Keys(std::vector<WORD> keys);
// Tab walks Wipe and Cancel only, Shift+Tab back; then the key presses the focused Cancel.
Input TabToCancelThen(WORD key);

}  // namespace tdx::e2e
