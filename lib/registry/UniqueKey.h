#pragma once
// Owns one open registry key and closes it exactly once. The predefined roots are never held.

#include <utility>

#include "registry/KeyStore.h"

namespace tdx::reg {

class UniqueKey final {
 public:
  UniqueKey() noexcept = default;
  UniqueKey(KeyStore& store, KeyHandle key) noexcept : store_(&store), key_(key) {}
  UniqueKey(UniqueKey&& other) noexcept
      : store_(other.store_), key_(std::exchange(other.key_, 0)) {}
  UniqueKey& operator=(UniqueKey&& other) noexcept {
    if (this != &other) {
      reset();
      store_ = other.store_;
      key_ = std::exchange(other.key_, 0);
    }
    return *this;
  }
  UniqueKey(const UniqueKey&) = delete;
  UniqueKey& operator=(const UniqueKey&) = delete;
  ~UniqueKey() { reset(); }

  [[nodiscard]] KeyHandle get() const noexcept { return key_; }
  explicit operator bool() const noexcept { return key_ != 0; }

  // Closes the key, if one is held, ignoring the status of the close.
  void reset() noexcept {
    if (key_ != 0) {
      store_->CloseKey(std::exchange(key_, 0));
    }
  }

 private:
  KeyStore* store_ = nullptr;
  KeyHandle key_ = 0;
};

}  // namespace tdx::reg
