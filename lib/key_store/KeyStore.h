#pragma once
// The registry calls that the library makes, as one small interface: the Windows registry is the
// store the program uses; an in-memory store with the same results stands in for tests.
// Names and data are bytes of the system ANSI code page, and every length counts those bytes.

#include <cstdint>
#include <string>

#include "handle/UniqueHandle.h"

namespace tdx::reg {

using Status = std::int32_t;       // 0 is success; otherwise a Windows error code
using KeyHandle = std::uintptr_t;  // 0 means that no key is open
using AccessMask = std::uint32_t;

inline constexpr KeyHandle kHkeyCurrentUser = 0x80000001U;

inline constexpr AccessMask kKeyRead = 0x20019;
inline constexpr AccessMask kKeyWrite = 0x20006;
inline constexpr AccessMask kKeyAllAccess = 0xF003F;
// Single rights, as the registry checks them.
inline constexpr AccessMask kKeyQueryValue = 0x0001;
inline constexpr AccessMask kKeySetValue = 0x0002;
inline constexpr AccessMask kKeyCreateSubKey = 0x0004;
inline constexpr AccessMask kKeyEnumerateSubKeys = 0x0008;
inline constexpr AccessMask kDelete = 0x10000;
inline constexpr AccessMask kReadControl = 0x20000;
inline constexpr AccessMask kWriteDac = 0x40000;

inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegLink = 6;
inline constexpr std::uint32_t kOptionVolatile = 0x1;  // REG_OPTION_VOLATILE
inline constexpr std::uint32_t kOptionOpenLink = 0x8;  // REG_OPTION_OPEN_LINK
// The value of a symbolic link that holds its target, of type REG_LINK.
inline const std::string kSymbolicLinkValue = "SymbolicLinkValue";

inline constexpr Status kErrorFileNotFound = 2;
inline constexpr Status kErrorAccessDenied = 5;
inline constexpr Status kErrorInvalidHandle = 6;
inline constexpr Status kErrorInvalidParameter = 87;
inline constexpr Status kErrorMoreData = 234;
inline constexpr Status kErrorNoMoreItems = 259;
inline constexpr Status kErrorKeyDeleted = 1018;
inline constexpr Status kErrorChildMustBeVolatile = 1021;
inline constexpr Status kErrorNoUnicodeTranslation = 1113;

// What RegQueryInfoKeyA reports of a key and the library reads.
struct KeyInfo {
  std::uint32_t subKeys = 0;           // direct subkeys
  std::uint32_t values = 0;            // values of the key itself
  std::uint32_t longestValueName = 0;  // in characters, without the terminator
};

class KeyStore {
 public:
  KeyStore() = default;
  KeyStore(const KeyStore&) = delete;
  KeyStore& operator=(const KeyStore&) = delete;
  KeyStore(KeyStore&&) = delete;
  KeyStore& operator=(KeyStore&&) = delete;
  virtual ~KeyStore() = default;

  // RegOpenKeyExA
  virtual Status OpenKeyEx(KeyHandle root, const std::string& path, std::uint32_t options,
                           AccessMask access, KeyHandle& key) = 0;
  // RegCreateKeyExA, without security attributes
  virtual Status CreateKeyEx(KeyHandle root, const std::string& path, const std::string& keyClass,
                             std::uint32_t options, AccessMask access, KeyHandle& key,
                             std::uint32_t& disposition) = 0;
  // RegCloseKey
  virtual Status CloseKey(KeyHandle key) noexcept = 0;
  // RegDeleteKeyA
  virtual Status DeleteKey(KeyHandle parent, const std::string& name) = 0;
  // RegQueryInfoKeyA
  virtual Status QueryInfoKey(KeyHandle key, KeyInfo& info) = 0;
  // RegEnumKeyExA into a caller's buffer; nameLength is its size in, the name's length out
  virtual Status EnumKeyEx(KeyHandle key, std::uint32_t index, char* name,
                           std::uint32_t& nameLength) = 0;
  // RegQueryValueExA; data may be null to ask for the size
  virtual Status QueryValueEx(KeyHandle key, const std::string& valueName, std::uint32_t& type,
                              unsigned char* data, std::uint32_t& count) = 0;
  // RegSetValueExA
  virtual Status SetValueEx(KeyHandle key, const std::string& valueName, std::uint32_t type,
                            const unsigned char* data, std::uint32_t count) = 0;
  // Deletes the key behind an open handle itself (NtDeleteKey). Used only for symbolic links,
  // which deleting through the parent would resolve to their target.
  virtual Status DeleteOpenKey(KeyHandle key) = 0;
};

// An open key of a store, closed exactly once; the predefined roots are never closed.
using UniqueKey = UniqueHandle<StoreKeyTraits<KeyStore>>;

}  // namespace tdx::reg
