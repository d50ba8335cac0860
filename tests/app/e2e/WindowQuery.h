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

}  // namespace tdx::e2e
