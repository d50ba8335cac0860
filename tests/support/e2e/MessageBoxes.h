#pragma once
// The message boxes a program shows: each one read (title, text, buttons, icon) and answered
// with its OK until the program ends.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "AppProcess.h"

namespace tdx::e2e {

struct MessageBoxSeen {
  std::string title;
  std::string text;
  std::vector<std::string> buttons;
  bool icon = false;
};

// Reads a box as it shows; ok receives its last visible button.
MessageBoxSeen ReadMessageBox(HWND box, HWND& ok);

struct RunResult {
  std::vector<MessageBoxSeen> boxes;  // in the order they appeared
  std::optional<DWORD> exitCode;
};

// Answers every message box with a click on its OK until the program ends, and reports them.
RunResult FinishRun(const AppProcess& app);

}  // namespace tdx::e2e
