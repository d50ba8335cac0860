// The library's failure boundary, in this process: each kind of exception shows its own box,
// read from the screen as the user would see it and answered with OK from a second thread, and
// gives the exit code that reports it.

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

#include "error/RaisedError.h"
#include "identity/AppIdentity.h"
#include "support/TestThread.h"
#include "support/e2e/MessageBoxes.h"
#include "support/e2e/WindowQuery.h"
#include "text/AnsiText.h"
#include "ui/LibMessage.h"

namespace tdx::ui {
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
  int exitCode;
};

const FailureCase kFailures[] = {
    {"a raised error shows its own message and ends with its status",
     std::make_exception_ptr(RaisedError{5, App().title, L"RegDeleteKey failure", L"help.chm", 42}),
     "Error(5) in TDXRegistryWipe: RegDeleteKey failure", 5},
    {"a status beyond the low ones is still the exit code",
     std::make_exception_ptr(RaisedError{1018, App().title, L"RegDeleteKey failure", {}, 0}),
     "Error(1018) in TDXRegistryWipe: RegDeleteKey failure", 1018},
    {"a negative Number and an empty Source stand as they are; no status, so 1",
     std::make_exception_ptr(RaisedError{-2147024891, L"", L"", L"", 0}),
     "Error(-2147024891) in : ", 1},
    {"the Overflow's 6 is the library's own number, not ERROR_INVALID_HANDLE",
     std::make_exception_ptr(RaisedError{6, App().title, L"Overflow", {}, 0}),
     "Error(6) in TDXRegistryWipe: Overflow", 1},
    {"a system call's 6 is its status",
     std::make_exception_ptr(RaisedError{6, App().title, L"RegOpenKeyEx failure", {}, 0}),
     "Error(6) in TDXRegistryWipe: RegOpenKeyEx failure", 6},
    {"a failed allocation shows the out-of-memory box and ends with ERROR_NOT_ENOUGH_MEMORY",
     std::make_exception_ptr(std::bad_alloc()), "Error(7) in TDXRegistryWipe: Out of memory", 8},
    {"a fault of the program is not reported as want of memory",
     std::make_exception_ptr(std::logic_error("vector::at")), kUnexpectedErrorMessage, 1},
    {"an exception of no standard type is a fault of the program too", std::make_exception_ptr(7),
     kUnexpectedErrorMessage, 1},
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
    int exitCode = -1;
    ExpectOneBox(BoxesShownBy([&] { exitCode = ShowFailure(nullptr, c.failure); }), c.text);
    EXPECT_EQ(exitCode, c.exitCode);
  }
}

TEST(FailureBoundary, TakesTheExceptionInFlightInsideAHandler) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.name);
    int exitCode = -1;
    ExpectOneBox(BoxesShownBy([&] {
                   try {
                     std::rethrow_exception(c.failure);
                   } catch (...) {
                     exitCode = ShowFailure(nullptr);
                   }
                 }),
                 c.text);
    EXPECT_EQ(exitCode, c.exitCode);
  }
}

TEST(FailureBoundary, NoExceptionAtAllIsUnexpected) {
  int exitCode = -1;
  ExpectOneBox(BoxesShownBy([&] { exitCode = ShowFailure(nullptr, nullptr); }),
               kUnexpectedErrorMessage);
  EXPECT_EQ(exitCode, 1);
}

// The out-of-memory text, put together without allocating, is FormatErrorMessage's for it.
TEST(FailureBoundary, OutOfMemoryReadsAsEveryOtherError) {
  const std::vector<MessageBoxSeen> boxes =
      BoxesShownBy([] { ShowFailure(nullptr, std::make_exception_ptr(std::bad_alloc())); });
  ASSERT_EQ(boxes.size(), 1U);
  EXPECT_EQ(boxes[0].text,
            ToAnsi(FormatErrorMessage(
                {kOutOfMemoryNumber, App().title, FromAnsi(kOutOfMemoryDescription), {}, 0})));
}

}  // namespace
}  // namespace tdx::ui
