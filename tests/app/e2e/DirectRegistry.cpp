/*
 * Seeds, lists and removes keys below HKEY_CURRENT_USER through direct registry calls. Opened
 * handles go into Key objects, which close them at the end of their scope, early returns included.
 * The Add functions report a refused call as a test failure, while the reading functions give an
 * empty or false result. Dump flattens a tree into one map, so that two states can be compared
 * with a single equality.
 */
#include "DirectRegistry.h"

#include <gtest/gtest.h>

namespace tdx::e2e {
namespace {

Key CreateKey(HKEY parent, const std::string& path, REGSAM access) {
  HKEY key = nullptr;
  // EXPECT_EQ does not leave the function: after a refusal key is still null and the caller gets
  // an empty Key.
  EXPECT_EQ(::RegCreateKeyExA(parent, path.c_str(), 0, nullptr, 0, access, nullptr, &key, nullptr),
            ERROR_SUCCESS)
      << path;
  return Key(key);
}

std::set<std::string> SubKeyNamesOf(HKEY key) {
  std::set<std::string> names;
  // A null key skips the loop, so a key that could not be opened has no names.
  for (DWORD index = 0; key != nullptr; ++index) {
    char name[256];
    DWORD nameLength = sizeof name;
    if (::RegEnumKeyExA(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    names.emplace(name, nameLength);
  }
  return names;
}

void DumpInto(const std::string& path, Snapshot& out) {
  const Key key = OpenKey(path);
  if (key.get() == nullptr) {
    return;
  }
  // The key has an entry of its own, so an empty key differs from an absent one.
  out[path] = "<key>";
  for (DWORD index = 0;; ++index) {
    char name[16384];
    DWORD nameLength = sizeof name;
    BYTE data[4096];
    DWORD dataLength = sizeof data;
    DWORD type = 0;
    if (::RegEnumValueA(key.get(), index, name, &nameLength, nullptr, &type, data, &dataLength) !=
        ERROR_SUCCESS) {
      break;
    }
    // The string "ab" named v in key K becomes "K|v" = "1:ab" with its terminating null kept; the
    // type number keeps equal bytes of different types apart.
    out[path + "|" + std::string(name, nameLength)] =
        std::to_string(type) + ":" + std::string(reinterpret_cast<const char*>(data), dataLength);
  }
  for (const std::string& subKey : SubKeyNamesOf(key.get())) {
    std::string child = path;
    child += '\\';
    child += subKey;
    DumpInto(child, out);
  }
}

}  // namespace

Key OpenKey(const std::string& path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return Key();
  }
  return Key(key);
}

bool KeyExists(const std::string& path) { return OpenKey(path).get() != nullptr; }

void AddKey(const std::string& path) { CreateKey(HKEY_CURRENT_USER, path, KEY_WRITE); }

void AddString(const std::string& path, const std::string& name, const std::string& value) {
  const Key key = CreateKey(HKEY_CURRENT_USER, path, KEY_WRITE);
  ASSERT_NE(key.get(), nullptr);
  // The size of a REG_SZ value includes the terminating null, hence the + 1.
  ASSERT_EQ(::RegSetValueExA(key.get(), name.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS);
}

void AddSubKey(const std::string& parent, const std::string& name) {
  HKEY parentKey = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, parent.c_str(), 0, KEY_CREATE_SUB_KEY, &parentKey),
            ERROR_SUCCESS);
  const Key ownedParent(parentKey);
  CreateKey(parentKey, name, KEY_READ);
}

bool SubKeyExists(const std::string& parent, const std::string& name) {
  const Key parentKey = OpenKey(parent);
  HKEY key = nullptr;
  if (parentKey.get() == nullptr ||
      ::RegOpenKeyExA(parentKey.get(), name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  const Key owned(key);
  return true;
}

void DeleteTree(const std::string& path) { ::RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str()); }

Snapshot Dump(const std::string& path) {
  Snapshot out;
  DumpInto(path, out);
  return out;
}

std::set<std::string> SubKeyNames(const std::string& path) {
  // The temporary Key lives until the end of this statement, so its handle is still open while the
  // names are read.
  return SubKeyNamesOf(OpenKey(path).get());
}

}  // namespace tdx::e2e
