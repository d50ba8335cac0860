// The program's one failure boundary, in this process: each kind of exception shows its own box,
// read from the screen as the user would see it and answered with OK from a second thread.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AppMessages.h"
#include "error/RaisedError.h"
#include "identity/AppIdentity.h"
#include "support/TestThread.h"
#include "support/e2e/MessageBoxes.h"
#include "support/e2e/WindowQuery.h"

namespace tdx::app {
namespace {

using namespace std::chrono_literals;
using e2e::MessageBoxSeen;

// A boundary that could throw would end the program from a window procedure or WinMain.
static_assert(noexcept(ShowFailure(nullptr, nullptr)));

// Every message box that body shows in this process, in order, each answered with OK.
template <typename Body>
std::vector<MessageBoxSeen> BoxesShownBy(Body body) {
  std::vector<MessageBoxSeen> seen;
  std::atomic<bool> done{false};
  test::TestThread answerer([&] {
    std::set<HWND> answered;
    while (!done) {
      const HWND box = e2e::FindTopLevel(::GetCurrentProcessId(), "#32770");
      if (box != nullptr && answered.insert(box).second) {
        HWND ok = nullptr;
        seen.push_back(e2e::ReadMessageBox(box, ok));
        ::PostMessageA(box, WM_COMMAND, IDOK, 0);
      }
      std::this_thread::sleep_for(10ms);
    }
  });
  body();
  done = true;
  answerer.join();
  return seen;
}

struct FailureCase {
  const char* name;
  std::exception_ptr failure;
  std::string text;
};

const FailureCase kFailures[] = {
    {"a raised error shows its own message",
     std::make_exception_ptr(RaisedError{5, App().title, L"RegDeleteKey failure", L"help.chm", 42}),
     "Error(5) in TDXRegistryWipe: RegDeleteKey failure"},
    {"a negative Number and an empty Source stand as they are",
     std::make_exception_ptr(RaisedError{-2147024891, L"", L"", L"", 0}),
     "Error(-2147024891) in : "},
    {"a failed allocation shows the out-of-memory box", std::make_exception_ptr(std::bad_alloc()),
     kOutOfMemoryMessage},
    {"a fault of the program is not reported as want of memory",
     std::make_exception_ptr(std::logic_error("vector::at")), kUnexpectedErrorMessage},
    {"an exception of no standard type is a fault of the program too", std::make_exception_ptr(7),
     kUnexpectedErrorMessage},
};

void ExpectOneBox(const std::vector<MessageBoxSeen>& boxes, const std::string& text) {
  ASSERT_EQ(boxes.size(), 1U);
  EXPECT_EQ(boxes[0].text, text);
  EXPECT_EQ(boxes[0].title, "TDXRegistryWipe");
  EXPECT_EQ(boxes[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_FALSE(boxes[0].icon);
}

TEST(FailureBoundary, ShowsTheOneBoxThatEachKindOfExceptionCallsFor) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.name);
    ExpectOneBox(BoxesShownBy([&] { ShowFailure(nullptr, c.failure); }), c.text);
  }
}

TEST(FailureBoundary, TakesTheExceptionInFlightInsideAHandler) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.name);
    ExpectOneBox(BoxesShownBy([&] {
                   try {
                     std::rethrow_exception(c.failure);
                   } catch (...) {
                     ShowFailure(nullptr);
                   }
                 }),
                 c.text);
  }
}

TEST(FailureBoundary, NoExceptionAtAllIsUnexpected) {
  ExpectOneBox(BoxesShownBy([] { ShowFailure(nullptr, nullptr); }), kUnexpectedErrorMessage);
}

}  // namespace
}  // namespace tdx::app
