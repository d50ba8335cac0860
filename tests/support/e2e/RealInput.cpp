/*
 * Builds INPUT records and injects them with SendInput, then waits where the effect shows only
 * later. A click depends on MoveTo first, because the button events carry no position and land
 * wherever the cursor is. Failures are recorded as test failures, not thrown.
 */
#include "RealInput.h"

#include <gtest/gtest.h>

#include <chrono>

#include "WaitFor.h"

namespace tdx::e2e {
namespace {

using namespace std::chrono_literals;

void Send(std::vector<INPUT> inputs) {
  // One call for the whole batch keeps other input from slipping in between its events.
  ASSERT_EQ(::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)),
            inputs.size());
}

INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(::MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

}  // namespace

void PressKeys(const std::vector<WORD>& keys) {
  std::vector<INPUT> inputs;
  inputs.reserve(2 * keys.size());
  for (const WORD key : keys) {
    inputs.push_back(KeyInput(key, false));
  }
  // Ctrl, Shift, A go down in that order and come up as A, Shift, Ctrl, so the modifiers are held
  // throughout.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    inputs.push_back(KeyInput(*it, true));
  }
  Send(inputs);
}

void MoveTo(POINT point) {
  const int width = ::GetSystemMetrics(SM_CXSCREEN);
  const int height = ::GetSystemMetrics(SM_CYSCREEN);
  INPUT move{};
  move.type = INPUT_MOUSE;
  // Absolute moves use a scale from 0 to 65535 across the primary screen: at a width of 1920, x 0
  // gives 0 and x 1919 gives 65535.
  move.mi.dx = MulDiv(point.x, 65535, width - 1);
  move.mi.dy = MulDiv(point.y, 65535, height - 1);
  move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  Send({move});
  EXPECT_TRUE(WaitFor(
      [&] {
        POINT cursor{};
        return ::GetCursorPos(&cursor) != FALSE && cursor.x == point.x && cursor.y == point.y;
      },
      2s))
      << "the cursor did not reach the point";
}

void ClickAt(POINT point) {
  MoveTo(point);
  INPUT down{};
  down.type = INPUT_MOUSE;
  down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  INPUT up{};
  up.type = INPUT_MOUSE;
  up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  Send({down, up});
}

POINT CenterOf(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

void ClickCenter(HWND window) { ClickAt(CenterOf(window)); }

void BringToFront(HWND window) {
  ::SetForegroundWindow(window);
  EXPECT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == window; }))
      << "window never came to the foreground";
}

}  // namespace tdx::e2e
