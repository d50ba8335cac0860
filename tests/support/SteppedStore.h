#pragma once
// A key store through which another program's step is made at a fixed point of a routine's
// calls: once, just before the first open of a path with given options, so that the
// interleaving a case needs is certain.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "support/ForwardingStore.h"

namespace tdx::test {

class SteppedStore final : public ForwardingStore {
 public:
  SteppedStore(reg::KeyStore& inner, std::string path, std::uint32_t options,
               std::function<void()> step)
      : ForwardingStore(inner), path_(std::move(path)), options_(options), step_(std::move(step)) {}

  reg::Status OpenKeyEx(reg::KeyHandle root, const std::string& path, std::uint32_t options,
                        reg::AccessMask access, reg::KeyHandle& key) override {
    if (step_ && path == path_ && options == options_) {
      std::exchange(step_, nullptr)();
    }
    return ForwardingStore::OpenKeyEx(root, path, options, access, key);
  }

  // Whether the step has been made.
  bool Stepped() const { return !step_; }

 private:
  std::string path_;
  std::uint32_t options_;
  std::function<void()> step_;
};

}  // namespace tdx::test
