/*
 * Reads the state of windows through user32 calls that take only a handle or a process id, so the
 * windows may belong to another process. The two enumerations hand their callbacks a pointer to a
 * local through LPARAM; this works because EnumWindows and EnumChildWindows return only after the
 * last callback.
 */
#include "WindowQuery.h"

#include <algorithm>

namespace tdx::e2e {
namespace {

struct WindowSearch {
  DWORD processId;
  const std::string* className;
  HWND found;
};

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  // The cheap process and visibility checks come first, so the class is read only for visible
  // windows of that process. Returning FALSE stops the enumeration at the first match; without
  // one, found stays null.
  if (owner == search->processId && ::IsWindowVisible(window) != FALSE &&
      ClassOf(window) == *search->className) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM param) {
  auto* children = reinterpret_cast<std::vector<HWND>*>(param);
  children->push_back(child);
  return TRUE;
}

}  // namespace

std::string ClassOf(HWND window) {
  char name[256] = {};
  const int length = ::GetClassNameA(window, name, sizeof name);
  return {name, static_cast<std::size_t>(std::max(length, 0))};
}

// Text beyond 1023 characters is cut, and a failed call gives an empty string.
std::string TextOf(HWND window) {
  char text[1024] = {};
  const int length = ::GetWindowTextA(window, text, sizeof text);
  return {text, static_cast<std::size_t>(std::max(length, 0))};
}

DWORD StyleOf(HWND window) { return static_cast<DWORD>(::GetWindowLongA(window, GWL_STYLE)); }

HWND FindTopLevel(DWORD processId, const std::string& className) {
  WindowSearch search{processId, &className, nullptr};
  ::EnumWindows(&MatchTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// EnumChildWindows also descends into children of children, so the list holds all descendants.
std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  ::EnumChildWindows(parent, &CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  // GetGUIThreadInfo fails unless the size is set beforehand.
  info.cbSize = sizeof info;
  if (::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info) == FALSE) {
    return nullptr;
  }
  return info.hwndFocus;
}

RECT RectInClient(HWND control, HWND window) {
  RECT rect{};
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::string Describe(const RECT& rect) {
  return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" +
         std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ")";
}

}  // namespace tdx::e2e
