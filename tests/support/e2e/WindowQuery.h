#pragma once
// What another process's windows say about themselves: class, text, children, focus.

#include <windows.h>

#include <string>
#include <vector>

namespace tdx::e2e {

std::string ClassOf(HWND window);
std::string TextOf(HWND window);
DWORD StyleOf(HWND window);

// A visible top-level window of the process with the given class, if there is one.
HWND FindTopLevel(DWORD processId, const std::string& className);
std::vector<HWND> Children(HWND parent);
// The window that has the keyboard focus in window's thread.
HWND FocusOf(HWND window);
// A child window's rectangle in its parent's client coordinates.
RECT RectInClient(HWND control, HWND window);
// "(left,top)-(right,bottom)", for comparing rectangles in test messages.
std::string Describe(const RECT& rect);

}  // namespace tdx::e2e
