/*
 * Builds the inputs as functions that run later, since the window handles exist only after the
 * program has started.
 */
#include "WiperInputs.h"

#include <utility>

#include "RealInput.h"
#include "WaitFor.h"
#include "WindowQuery.h"

namespace tdx::e2e {

Input Click(HWND Wiper::*button) {
  return [button](const Wiper& wiper) { ClickCenter(wiper.*button); };
}

Input Keys(std::vector<WORD> keys) {
  return [keys = std::move(keys)](const Wiper&) { PressKeys(keys); };
}

Input TabToCancelThen(WORD key) {
  return [key](const Wiper& wiper) {
    PressKeys({VK_TAB});
    // Waiting for the focus after each Tab proves every step and ensures the final key meets
    // Cancel.
    EXPECT_TRUE(WaitFor([&] { return FocusOf(wiper.window) == wiper.cancel; }));
    PressKeys({VK_TAB});
    EXPECT_TRUE(WaitFor([&] { return FocusOf(wiper.window) == wiper.wipe; }));
    PressKeys({VK_SHIFT, VK_TAB});
    EXPECT_TRUE(WaitFor([&] { return FocusOf(wiper.window) == wiper.cancel; }));
    PressKeys({key});
  };
}

}  // namespace tdx::e2e
