#pragma once
// Bounded polling: every wait of the end-to-end driver ends, at the latest when its time is up.

#include <chrono>
#include <thread>

namespace tdx::e2e {

using Clock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kTimeout{20000};
inline constexpr std::chrono::milliseconds kPoll{10};

// True once done() holds; false when the timeout passed first.
template <typename Predicate>
bool WaitFor(Predicate done, std::chrono::milliseconds timeout = kTimeout) {
  const auto deadline = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

}  // namespace tdx::e2e
