#pragma once
// A second thread of a test, joined before it is destroyed. The Windows build's run-time has the
// win32 thread model, whose GCC 12 libstdc++ has no std::thread, so the tests make Windows' own.

#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "support/TestHandles.h"

namespace tdx::test {

class TestThread final {
 public:
  // Runs body on a new thread; throws when Windows makes none.
  explicit TestThread(std::function<void()> body)
      : body_(std::move(body)),
        thread_(::CreateThread(nullptr, 0, &TestThread::Run, &body_, 0, nullptr)) {
    if (!thread_) {
      throw std::runtime_error("CreateThread failed: " + std::to_string(::GetLastError()));
    }
  }
  TestThread(const TestThread&) = delete;
  TestThread& operator=(const TestThread&) = delete;
  TestThread(TestThread&&) = delete;
  TestThread& operator=(TestThread&&) = delete;
  ~TestThread() { join(); }

  // Waits until body has returned.
  void join() {
    if (thread_) {
      ::WaitForSingleObject(thread_.get(), INFINITE);
      thread_.reset();
    }
  }

 private:
  // An exception that leaves body ends the test program, as it would leave a std::thread.
  static DWORD WINAPI Run(void* body) noexcept {
    (*static_cast<std::function<void()>*>(body))();
    return 0;
  }

  std::function<void()> body_;
  UniqueKernelHandle thread_;
};

}  // namespace tdx::test
