#include "MessageBoxes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "RealInput.h"
#include "WaitFor.h"
#include "WindowQuery.h"

namespace tdx::e2e {

using namespace std::chrono_literals;

MessageBoxSeen ReadMessageBox(HWND box, HWND& ok) {
  MessageBoxSeen seen;
  seen.title = TextOf(box);
  for (const HWND child : Children(box)) {
    if (::IsWindowVisible(child) == FALSE) {
      continue;
    }
    const std::string className = ClassOf(child);
    if (className == "Button") {
      seen.buttons.push_back(TextOf(child));
      ok = child;
    } else if (className == "Static") {
      // Wine keeps an empty icon static in every box; only one that holds an icon counts.
      if ((StyleOf(child) & SS_TYPEMASK) == SS_ICON) {
        seen.icon = seen.icon || ::SendMessageA(child, STM_GETICON, 0, 0) != 0;
      } else if (!TextOf(child).empty()) {
        seen.text += TextOf(child);
      }
    }
  }
  return seen;
}

RunResult FinishRun(const AppProcess& app) {
  RunResult result;
  std::map<HWND, Clock::time_point> answered;  // each box and when its OK was last clicked
  const bool ended = WaitFor([&] {
    if (app.HasExited()) {
      return true;
    }
    const HWND box = FindTopLevel(app.Id(), "#32770");
    if (box == nullptr) {
      return false;
    }
    auto [it, isNew] = answered.try_emplace(box, Clock::time_point{});
    HWND ok = nullptr;
    const MessageBoxSeen seen = ReadMessageBox(box, ok);
    if (isNew) {
      result.boxes.push_back(seen);
    }
    // Clicked once the box is ready for input (its button has the focus); clicked again only if
    // a click got lost and the box is still up a while later.
    if (ok != nullptr && FocusOf(box) == ok && Clock::now() - it->second > 2s) {
      if (!isNew) {
        std::printf("clicking OK again\n");
      }
      it->second = Clock::now();
      BringToFront(box);
      ClickCenter(ok);
    }
    return false;
  });
  EXPECT_TRUE(ended) << "the program did not end";
  result.exitCode = app.ExitCode();
  return result;
}

}  // namespace tdx::e2e
