#pragma once
// Owns one directory search handle of FindFirstFileA and closes it exactly once.

#include <windows.h>

#include <utility>

namespace tdx::file {

class UniqueFind final {
 public:
  UniqueFind() noexcept = default;
  explicit UniqueFind(HANDLE find) noexcept : find_(find) {}
  UniqueFind(UniqueFind&& other) noexcept
      : find_(std::exchange(other.find_, INVALID_HANDLE_VALUE)) {}
  UniqueFind& operator=(UniqueFind&& other) noexcept {
    if (this != &other) {
      reset();
      find_ = std::exchange(other.find_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  UniqueFind(const UniqueFind&) = delete;
  UniqueFind& operator=(const UniqueFind&) = delete;
  ~UniqueFind() { reset(); }

  [[nodiscard]] HANDLE get() const noexcept { return find_; }
  explicit operator bool() const noexcept { return find_ != INVALID_HANDLE_VALUE; }

  void reset() noexcept {
    if (find_ != INVALID_HANDLE_VALUE) {
      ::FindClose(std::exchange(find_, INVALID_HANDLE_VALUE));
    }
  }

 private:
  HANDLE find_ = INVALID_HANDLE_VALUE;
};

}  // namespace tdx::file
