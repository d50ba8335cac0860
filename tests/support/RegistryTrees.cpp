/*
 * Builds large registry trees for tests, throwing as soon as a Windows call fails.
 */
#include "support/RegistryTrees.h"

#include <stdexcept>
#include <vector>

namespace tdx::test {

void Check(LONG status, const char* what) {
  if (status != ERROR_SUCCESS) {
    throw std::runtime_error(std::string(what) + " failed with status " + std::to_string(status));
  }
}

// The caller owns the returned handle and must close it.
HKEY CreateWithValue(HKEY parent, const char* name) {
  HKEY key = nullptr;
  Check(RegCreateKeyExA(parent, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        "RegCreateKeyExA");
  static const char kData[] = "some setting";
  Check(
      RegSetValueExA(key, "Value", 0, REG_SZ, reinterpret_cast<const BYTE*>(kData), sizeof(kData)),
      "RegSetValueExA");
  return key;
}

void BuildBushyTree(const std::string& path, long keys) {
  constexpr long kFanOut = 10;
  // Only keys that get children keep their handles. With 25 keys there are 3 parents: key 0 holds
  // keys 1 to 10, key 1 holds 11 to 20 and key 2 holds 21 to 24.
  std::vector<HKEY> parents(static_cast<std::size_t>(keys / kFanOut + 1), nullptr);
  parents[0] = CreateWithValue(HKEY_CURRENT_USER, path.c_str());
  for (long i = 1; i < keys; ++i) {
    const char name[] = {'k', static_cast<char>('0' + (i - 1) % kFanOut), '\0'};
    HKEY key = CreateWithValue(parents[static_cast<std::size_t>((i - 1) / kFanOut)], name);
    if (static_cast<std::size_t>(i) < parents.size()) {
      parents[static_cast<std::size_t>(i)] = key;
    } else {
      RegCloseKey(key);
    }
  }
  // Slots can still be null when keys is small: 0 keys still make the root.
  for (HKEY key : parents) {
    if (key != nullptr) {
      RegCloseKey(key);
    }
  }
}

}  // namespace tdx::test
