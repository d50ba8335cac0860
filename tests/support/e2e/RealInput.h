#pragma once
// Real input, as a person gives it: keys and mouse clicks through SendInput, to whichever
// window the window system routes them.

#include <windows.h>

#include <vector>

namespace tdx::e2e {

// Presses the keys in order and lets them go in reverse order: {VK_MENU, 'W'} is Alt+W.
void PressKeys(const std::vector<WORD>& keys);

// Moves the mouse there and waits until the cursor has arrived.
void MoveTo(POINT point);
// Moves the mouse there and, once the cursor has arrived, clicks the left button.
void ClickAt(POINT point);
// The middle of a window, in screen coordinates.
POINT CenterOf(HWND window);
void ClickCenter(HWND window);

void BringToFront(HWND window);

}  // namespace tdx::e2e
