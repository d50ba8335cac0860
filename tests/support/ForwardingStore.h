#pragma once
// A key store that passes every call to another store unchanged: a test derives from it and
// overrides only the call where it steps in, such as another program's change made at a fixed
// point of a routine's calls.

#include <cstdint>
#include <string>

#include "key_store/KeyStore.h"

namespace tdx::test {

class ForwardingStore : public reg::KeyStore {
 public:
  explicit ForwardingStore(reg::KeyStore& inner) : inner_(inner) {}

  reg::Status OpenKeyEx(reg::KeyHandle root, const std::string& path, std::uint32_t options,
                        reg::AccessMask access, reg::KeyHandle& key) override {
    return inner_.OpenKeyEx(root, path, options, access, key);
  }
  reg::Status CreateKeyEx(reg::KeyHandle root, const std::string& path, const std::string& keyClass,
                          std::uint32_t options, reg::AccessMask access, reg::KeyHandle& key,
                          std::uint32_t& disposition) override {
    return inner_.CreateKeyEx(root, path, keyClass, options, access, key, disposition);
  }
  reg::Status CloseKey(reg::KeyHandle key) noexcept override { return inner_.CloseKey(key); }
  reg::Status DeleteKey(reg::KeyHandle parent, const std::string& name) override {
    return inner_.DeleteKey(parent, name);
  }
  reg::Status QueryInfoKey(reg::KeyHandle key, reg::KeyInfo& info) override {
    return inner_.QueryInfoKey(key, info);
  }
  reg::Status EnumKeyEx(reg::KeyHandle key, std::uint32_t index, char* name,
                        std::uint32_t& nameLength) override {
    return inner_.EnumKeyEx(key, index, name, nameLength);
  }
  reg::Status QueryValueEx(reg::KeyHandle key, const std::string& valueName, std::uint32_t& type,
                           unsigned char* data, std::uint32_t& count) override {
    return inner_.QueryValueEx(key, valueName, type, data, count);
  }
  reg::Status SetValueEx(reg::KeyHandle key, const std::string& valueName, std::uint32_t type,
                         const unsigned char* data, std::uint32_t count) override {
    return inner_.SetValueEx(key, valueName, type, data, count);
  }
  reg::Status DeleteOpenKey(reg::KeyHandle key) override { return inner_.DeleteOpenKey(key); }

 private:
  reg::KeyStore& inner_;
};

}  // namespace tdx::test
