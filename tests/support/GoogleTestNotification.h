#pragma once
// GoogleTest's Notification for a libstdc++ without std::mutex and std::condition_variable (GCC
// 12's win32 thread model, the Windows build's): GoogleTest defines its own with them unless
// GTEST_HAS_NOTIFICATION_ says that one is provided (its documented customisation point). Only
// GoogleTest's own ThreadWithParam waits on one, so a short sleep between looks is enough.
// Every translation unit of GoogleTest and of its tests takes it in before anything else.

#include <atomic>
#include <chrono>
#include <thread>

namespace testing::internal {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { notified_ = true; }

  void WaitForNotification() const {
    while (!notified_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace testing::internal
