/*
 * Declares the store whose methods pass each request straight to the system. It holds no data
 * members, so everything that lasts between calls is in the registry or in the handles that
 * callers keep.
 */
#pragma once
// The real Windows registry, through the ANSI entry points of advapi32.

#include "key_store/KeyStore.h"

namespace tdx::reg {

class WindowsKeyStore final : public KeyStore {
 public:
  Status OpenKeyEx(KeyHandle root, const std::string& path, std::uint32_t options,
                   AccessMask access, KeyHandle& key) override;
  Status CreateKeyEx(KeyHandle root, const std::string& path, const std::string& keyClass,
                     std::uint32_t options, AccessMask access, KeyHandle& key,
                     std::uint32_t& disposition) override;
  Status CloseKey(KeyHandle key) noexcept override;
  Status DeleteKey(KeyHandle parent, const std::string& name) override;
  Status QueryInfoKey(KeyHandle key, KeyInfo& info) override;
  Status EnumKeyEx(KeyHandle key, std::uint32_t index, char* name,
                   std::uint32_t& nameLength) override;
  Status QueryValueEx(KeyHandle key, const std::string& valueName, std::uint32_t& type,
                      unsigned char* data, std::uint32_t& count) override;
  Status SetValueEx(KeyHandle key, const std::string& valueName, std::uint32_t type,
                    const unsigned char* data, std::uint32_t count) override;
  // The key must have been opened with kDelete, and a symbolic link also with kOptionOpenLink, or
  // the handle refers to the link's target.
  Status DeleteOpenKey(KeyHandle key) override;
};

}  // namespace tdx::reg
