#pragma once
// HKEY_CURRENT_USER read and written directly, independent of the program's own routines, to
// seed a test's keys and to check afterwards what the program left.

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <utility>

namespace tdx::e2e {

class Key final {
 public:
  explicit Key(HKEY key = nullptr) noexcept : key_(key) {}
  Key(Key&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  Key& operator=(Key&&) = delete;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (key_ != nullptr) {
      ::RegCloseKey(key_);
    }
  }
  [[nodiscard]] HKEY get() const noexcept { return key_; }

 private:
  HKEY key_;
};

// The key at path below HKEY_CURRENT_USER opened for reading; an empty Key when it cannot be.
Key OpenKey(const std::string& path);
bool KeyExists(const std::string& path);

// Set-up steps: each fails the test when the registry refuses it.
void AddKey(const std::string& path);
void AddString(const std::string& path, const std::string& name, const std::string& value);
// Adds a subkey beneath an existing key, through a handle of its own: the full path of a
// subkey with a 255-byte name is longer than Wine's ANSI path conversion takes.
void AddSubKey(const std::string& parent, const std::string& name);
bool SubKeyExists(const std::string& parent, const std::string& name);

// Removes path with everything beneath it, if it is there.
void DeleteTree(const std::string& path);

// Every key and value beneath path, as "key" and "key|value" entries with the value's data.
using Snapshot = std::map<std::string, std::string>;
Snapshot Dump(const std::string& path);

// The names of the keys directly beneath path.
std::set<std::string> SubKeyNames(const std::string& path);

}  // namespace tdx::e2e
