#pragma once
// The tests' toolkit for key stores: keys and values made, trees snapshotted and removed, rights
// denied, links and half-made links made, bushy trees and chains built, all without the routines
// under test. MakeRegistry chooses the store: the in-memory one, or on Windows the real registry.
// Paths are ANSI and below HKEY_CURRENT_USER; a step that the store refuses throws
// std::runtime_error.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "key_store/KeyStore.h"
#include "memory_store/MemoryKeyStore.h"
#include "registry/LibRegistryTDX.h"
#include "text/AnsiText.h"

#ifdef _WIN32
#include <windows.h>

#include "support/TestHandles.h"
#endif

namespace tdx::test {

enum class StoreKind { Memory, Windows };

// The product's settings root, which the wipe removes with everything beneath it.
inline const std::string kSettingsRoot = ToAnsi(reg::SettingsKeyPath({}));
// Keys beside it whose names begin like its own, which the wipe must never touch.
const std::vector<std::string>& SettingsRootLookalikes();

// Every key and value at or below a path, by full path: a key as "key", a symbolic link as
// "link" (listed, not followed), a subkey that cannot be opened as "unreadable", and a value as
// "key|name" with "type:data". The real registry's link targets, stored in UTF-16, are left out.
using TreeSnapshot = std::map<std::string, std::string>;

class TestRegistry {
 public:
  TestRegistry() = default;
  TestRegistry(const TestRegistry&) = delete;
  TestRegistry& operator=(const TestRegistry&) = delete;
  TestRegistry(TestRegistry&&) = delete;
  TestRegistry& operator=(TestRegistry&&) = delete;
  virtual ~TestRegistry() = default;

  // The store that the routines under test are given.
  virtual reg::KeyStore& Store() = 0;
  // The in-memory store, for its record of calls and its fault plan; null on the real registry.
  virtual reg::MemoryKeyStore* Memory() = 0;
  // Handles open now: the in-memory store's keys, or every handle of this process.
  virtual long OpenHandles() = 0;

  // Created one component at a time, each under its parent's handle, so that names of any
  // length can be made where the ANSI calls limit the length of a whole path.
  virtual void AddKey(const std::string& path);
  virtual void AddValue(const std::string& path, const std::string& name, std::uint32_t type,
                        const std::string& data);
  // A REG_SZ value: the text and its terminator.
  void AddString(const std::string& path, const std::string& name, const std::string& text);
  // Opened by its full path for reading, its last component as a link if it is one.
  virtual bool KeyExists(const std::string& path);
  // The names of the keys directly below path.
  std::set<std::string> SubKeyNames(const std::string& path);
  virtual TreeSnapshot Snapshot(const std::string& path) = 0;
  // Removes path and everything beneath it, links as links; a key made to refuse rights is given
  // them back first. Nothing when path is absent.
  void RemoveTree(const std::string& path);

  // A symbolic link at path to target.
  virtual void AddLink(const std::string& path, const std::string& target) = 0;
  // A link that points nowhere: its value SymbolicLinkValue was never written (no linkValue),
  // or holds these bytes as they stand (REG_LINK), such as none at all or garbage.
  virtual void AddBrokenLink(const std::string& path,
                             const std::optional<std::string>& linkValue) = 0;
  // Refuses every open of the key that asks for any of these rights: on the real registry a DACL
  // that denies them to everyone and allows the rest, as the user's own ACL might. 0: all again.
  virtual void DenyRights(const std::string& path, reg::AccessMask rights) = 0;
  // A key below parentPath named wideName, which the code page cannot hold as it stands: the real
  // registry gets the wide name, and the in-memory store the name that the ANSI listing gives.
  virtual void AddKeyNamedOutsideTheCodePage(const std::string& parentPath,
                                             const std::wstring& wideName,
                                             const std::string& listedName) = 0;

  // `keys` keys from path down (path included), fanOut children to a key named "k0", "k1", ...
  // (as wide as the last one), level by level, each with one string value and created under its
  // parent's open handle.
  void BuildBushyTree(const std::string& path, long keys, long fanOut = 10);
  // path and `levels` keys one below the other, named k00, k01, ... k99, k00, ..., each with one
  // string value and created under its parent's handle, so that the chain may go deeper than a
  // full path can name. Returns the deepest key's full path.
  std::string BuildChain(const std::string& path, int levels);

 protected:
  // Gives everyone every right on the subkey name of parent, for RemoveTree; false if it cannot.
  virtual bool AllowAllRights(reg::KeyHandle parent, const std::string& name);
};

std::unique_ptr<TestRegistry> MakeRegistry(StoreKind kind);

// Through a store's own calls, for a store that no TestRegistry made (the process's own).
bool KeyExists(reg::KeyStore& store, const std::string& path);
void RemoveTree(reg::KeyStore& store, const std::string& path);

#ifdef _WIN32
// For the benchmark, straight on the real registry.
// Throws std::runtime_error naming the call and its status unless status is ERROR_SUCCESS.
void Check(LONG status, const char* what);
// Creates name under parent, gives it one string value and returns it open.
UniqueHkey CreateWithValue(HKEY parent, const char* name);
// TestRegistry::BuildBushyTree on the real registry.
void BuildBushyTree(const std::string& path, long keys);
#endif

}  // namespace tdx::test
