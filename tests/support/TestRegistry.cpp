/*
 * Builds, inspects and removes registry trees through the KeyStore interface, so the same helpers
 * serve the in-memory store and the real registry. The helpers at the top turn raw handles into
 * owning keys and statuses into exceptions; the TestRegistry members call them on whatever Store()
 * returns, and MemoryRegistry replaces several members with the memory store's direct calls.
 * Creation throws on a refused step, while opening and removal treat a refusal as nothing there or
 * nothing more to do. Trees grow from parent to child and are removed in the opposite order.
 */
#include "support/TestRegistry.h"

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

#include "key_store/KeyStore.h"

#ifdef _WIN32
#include "key_store/WindowsKeyStore.h"
#include "support/RealRegistry.h"
#endif

namespace tdx::test {

using reg::KeyHandle;
using reg::kHkeyCurrentUser;
using reg::Status;
using reg::UniqueKey;

namespace {

// Pairs the handle with the store that opened it, which therefore has to outlive the returned key.
UniqueKey Own(reg::KeyStore& store, KeyHandle key) { return UniqueKey(key, {&store}); }

std::string Failure(const std::string& what, const std::string& path, Status status) {
  return "cannot " + what + " " + path + ": status " + std::to_string(status);
}

// The components of a path, as the registry separates them.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('\\', start);
    // For the last component end is npos, and substr cuts the oversized count at the end of the
    // string. "A\B" gives "A" with end 1, then "B" from start 2; an empty path gives one empty
    // component.
    parts.push_back(path.substr(start, end - start));
    if (end == std::string::npos) {
      return parts;
    }
    start = end + 1;
  }
}

UniqueKey Create(reg::KeyStore& store, const std::string& path) {
  UniqueKey key;
  for (const std::string& name : Components(path)) {
    KeyHandle child = 0;
    std::uint32_t disposition = 0;
    // The first component goes under HKEY_CURRENT_USER because key is still empty; each later one
    // goes under the key made in the pass before.
    const Status status = store.CreateKeyEx(key ? key.get() : kHkeyCurrentUser, name, "", 0,
                                            reg::kKeyAllAccess, child, disposition);
    if (status != 0) {
      throw std::runtime_error(Failure("create", path, status));
    }
    // The parent's handle is given up only here, once the child made through it is open.
    key = Own(store, child);
  }
  return key;
}

// The key at path; its last component, if a link, as the link itself.
UniqueKey Open(reg::KeyStore& store, const std::string& path, std::uint32_t options) {
  KeyHandle key = 0;
  // Any failure gives an empty key, so callers cannot tell an absent key from a refused one.
  if (store.OpenKeyEx(kHkeyCurrentUser, path, options, reg::kKeyRead, key) != 0) {
    return {};
  }
  return Own(store, key);
}

// Creates name under parent with one string value and returns it open.
UniqueKey CreateWithValue(reg::KeyStore& store, KeyHandle parent, const std::string& name) {
  KeyHandle made = 0;
  std::uint32_t disposition = 0;
  Status status = store.CreateKeyEx(parent, name, "", 0, reg::kKeyAllAccess, made, disposition);
  if (status != 0) {
    throw std::runtime_error(Failure("create", name, status));
  }
  UniqueKey key = Own(store, made);
  static const char kData[] = "some setting";
  // sizeof counts the terminator, which belongs to the data of a REG_SZ value: 13 bytes for these
  // 12 characters.
  status = store.SetValueEx(key.get(), "Value", reg::kRegSz,
                            reinterpret_cast<const unsigned char*>(kData), sizeof(kData));
  if (status != 0) {
    throw std::runtime_error(Failure("set the value of", name, status));
  }
  return key;
}

using AllowAll = std::function<bool(KeyHandle parent, const std::string& name)>;

// Works depth first, because the registry does not delete a key that still has subkeys. A key that
// cannot be opened is left alone without an error, which also covers an absent one.
void RemoveTreeAt(reg::KeyStore& store, KeyHandle parent, const std::string& name,
                  const AllowAll& allowAll) {
  KeyHandle opened = 0;
  Status status = store.OpenKeyEx(parent, name, reg::kOptionOpenLink, reg::kKeyAllAccess, opened);
  // One retry, made only if the callback reports that it has changed the rights. An empty callback
  // skips it.
  if (status == reg::kErrorAccessDenied && allowAll && allowAll(parent, name)) {
    status = store.OpenKeyEx(parent, name, reg::kOptionOpenLink, reg::kKeyAllAccess, opened);
  }
  if (status != 0) {
    return;
  }
  const UniqueKey key = Own(store, opened);
  reg::KeyInfo info;
  store.QueryInfoKey(key.get(), info);
  // The count is taken before anything is deleted and only limits the passes. The index below
  // stays 0 because each deletion moves the next subkey to the front; a rising index would skip
  // every second one. If a subkey survives and keeps coming back at index 0, the loop still ends
  // after info.subKeys passes.
  for (std::uint32_t i = 0; i < info.subKeys; ++i) {
    char child[512];
    // Goes in as the buffer's size and comes back as the name's length, so it must be set anew for
    // each call.
    std::uint32_t length = sizeof(child);
    if (store.EnumKeyEx(key.get(), 0, child, length) != 0) {
      break;
    }
    RemoveTreeAt(store, key.get(), std::string(child, length), allowAll);
  }
  // Through the key's own handle: a link deleted through its parent would take its target.
  store.DeleteOpenKey(key.get());
}

}  // namespace

const std::vector<std::string>& SettingsRootLookalikes() {
  static const std::vector<std::string> lookalikes = {
      "Software\\TandrelX", "Software\\Tandrel Tools", "Software\\Tandre"};
  return lookalikes;
}

void TestRegistry::AddKey(const std::string& path) { Create(Store(), path); }

void TestRegistry::AddValue(const std::string& path, const std::string& name, std::uint32_t type,
                            const std::string& data) {
  const UniqueKey key = Create(Store(), path);
  const Status status =
      Store().SetValueEx(key.get(), name, type, reinterpret_cast<const unsigned char*>(data.data()),
                         static_cast<std::uint32_t>(data.size()));
  if (status != 0) {
    throw std::runtime_error(Failure("set", path + "|" + name, status));
  }
}

void TestRegistry::AddString(const std::string& path, const std::string& name,
                             const std::string& text) {
  // AddValue stores exactly the bytes it is given, so the terminator has to be part of the string:
  // "abc" becomes 4 bytes.
  AddValue(path, name, reg::kRegSz, text + std::string(1, '\0'));
}

// The qualifier is needed because the member's own name hides the free function.
bool TestRegistry::KeyExists(const std::string& path) { return test::KeyExists(Store(), path); }

std::set<std::string> TestRegistry::SubKeyNames(const std::string& path) {
  std::set<std::string> names;
  const UniqueKey key = Open(Store(), path, 0);
  // An empty key, from a path that could not be opened, ends the loop at once and gives an empty
  // set. Nothing is deleted here, so the index can rise.
  for (std::uint32_t index = 0; key; ++index) {
    // Room for the longest key name the registry allows, 255 characters, and its terminator.
    char name[256];
    std::uint32_t length = sizeof(name);
    if (Store().EnumKeyEx(key.get(), index, name, length) != 0) {
      break;
    }
    names.emplace(name, length);
  }
  return names;
}

void TestRegistry::RemoveTree(const std::string& path) {
  RemoveTreeAt(Store(), kHkeyCurrentUser, path, [this](KeyHandle parent, const std::string& name) {
    return AllowAllRights(parent, name);
  });
}

// By default no rights can be given back, so RemoveTree leaves a refused key in place unless a
// derived class overrides this.
bool TestRegistry::AllowAllRights(KeyHandle /*parent*/, const std::string& /*name*/) {
  return false;
}

void TestRegistry::BuildBushyTree(const std::string& path, long keys, long fanOut) {
  reg::KeyStore& store = Store();
  // Digits of the highest child number, used to pad all names alike: a fanOut of 10 gives "k0" to
  // "k9", 100 gives "k00" to "k99".
  const int width = static_cast<int>(std::to_string(fanOut - 1).size());
  std::vector<UniqueKey> parents;
  parents.push_back(CreateWithValue(store, kHkeyCurrentUser, path));
  // Key i > 0 is child (i - 1) % fanOut of key (i - 1) / fanOut; only the keys that will have
  // children stay open.
  const auto parentCount = static_cast<std::size_t>((keys - 1 + fanOut - 1) / fanOut);
  // With 25 keys and a fanOut of 10, parentCount is (24 + 9) / 10 = 3, so keys 0, 1 and 2 stay
  // open. Key 11 becomes "k0" under key 1, and key 24 becomes "k3" under key 2.
  for (long i = 1; i < keys; ++i) {
    char name[24];
    std::snprintf(name, sizeof(name), "k%0*ld", width, (i - 1) % fanOut);
    UniqueKey key =
        CreateWithValue(store, parents[static_cast<std::size_t>((i - 1) / fanOut)].get(), name);
    // Keys are pushed in the order of their numbers, so a key's index in parents is its number.
    // Any other key closes at the end of its pass, which keeps the open handles down to the
    // parents.
    if (static_cast<std::size_t>(i) < parentCount) {
      parents.push_back(std::move(key));
    }
  }
}

std::string TestRegistry::BuildChain(const std::string& path, int levels) {
  reg::KeyStore& store = Store();
  UniqueKey key = CreateWithValue(store, kHkeyCurrentUser, path);
  std::string deepest = path;
  for (int level = 0; level < levels; ++level) {
    char name[8];
    // The remainder keeps the name at three characters, within the buffer; level 100 is "k00"
    // again, below "k99".
    std::snprintf(name, sizeof(name), "k%02d", level % 100);
    // The new key is made under the old handle before the assignment replaces it, so only one
    // level stays open between passes.
    key = CreateWithValue(store, key.get(), name);
    deepest.append("\\").append(name);
  }
  return deepest;
}

namespace {

// The in-memory store, set up through its own calls for tests, which it does not record.
class MemoryRegistry final : public TestRegistry {
 public:
  reg::KeyStore& Store() override { return store_; }
  reg::MemoryKeyStore* Memory() override { return &store_; }
  long OpenHandles() override { return static_cast<long>(store_.OpenHandles()); }

  void AddKey(const std::string& path) override { store_.AddKey(path); }
  void AddValue(const std::string& path, const std::string& name, std::uint32_t type,
                const std::string& data) override {
    store_.AddValue(path, name, type, data);
  }
  bool KeyExists(const std::string& path) override { return store_.Exists(path); }
  TreeSnapshot Snapshot(const std::string& path) override { return store_.Snapshot(path); }

  void AddLink(const std::string& path, const std::string& target) override {
    store_.AddLink(path, target);
  }
  void AddBrokenLink(const std::string& path,
                     const std::optional<std::string>& linkValue) override {
    store_.AddLink(path, std::nullopt);
    // Tests whether a value was given, not whether it has bytes: an empty string still writes the
    // value, with no data.
    if (linkValue) {
      store_.AddValue(path, reg::kSymbolicLinkValue, reg::kRegLink, *linkValue);
    }
  }
  void DenyRights(const std::string& path, reg::AccessMask rights) override {
    store_.DenyAccess(path, rights);
  }
  void AddKeyNamedOutsideTheCodePage(const std::string& parentPath,
                                     const std::wstring& /*wideName*/,
                                     const std::string& listedName) override {
    store_.AddKeyWithName(parentPath, listedName);
  }

 private:
  reg::MemoryKeyStore store_;
};

}  // namespace

std::unique_ptr<TestRegistry> MakeRegistry(StoreKind kind) {
#ifdef _WIN32
  if (kind == StoreKind::Windows) {
    return MakeRealRegistry();
  }
#endif
  if (kind == StoreKind::Memory) {
    return std::make_unique<MemoryRegistry>();
  }
  // Reached for StoreKind::Windows when the build is not for Windows.
  throw std::logic_error("no such store in this build");
}

bool KeyExists(reg::KeyStore& store, const std::string& path) {
  // Opening the link itself lets a link whose target is missing count as existing.
  return static_cast<bool>(Open(store, path, reg::kOptionOpenLink));
}

void RemoveTree(reg::KeyStore& store, const std::string& path) {
  RemoveTreeAt(store, kHkeyCurrentUser, path, {});
}

#ifdef _WIN32
void Check(LONG status, const char* what) {
  if (status != ERROR_SUCCESS) {
    throw std::runtime_error(std::string(what) + " failed with status " + std::to_string(status));
  }
}

UniqueHkey CreateWithValue(HKEY parent, const char* name) {
  static reg::WindowsKeyStore store;
  // release() hands the handle over from one owner to the other, so that it is not closed twice.
  return UniqueHkey(reinterpret_cast<HKEY>(
      CreateWithValue(store, reinterpret_cast<KeyHandle>(parent), name).release()));
}

void BuildBushyTree(const std::string& path, long keys) {
  MakeRegistry(StoreKind::Windows)->BuildBushyTree(path, keys);
}
#endif

}  // namespace tdx::test
