// The wipe at scale: deep chains, many keys, the longest names, and a key with too many
// subkeys, on the in-memory store and (under Wine) on the real registry.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "StressSupport.h"
#include "error/RaisedError.h"
#include "memory_store/MemoryKeyStore.h"
#include "registry/LibRegistry.h"
#include "support/RegistryFixture.h"
#include "text/AnsiText.h"

#ifdef _WIN32
#include <windows.h>

#include "registry/WindowsKeyStore.h"
#include "support/RegistryTrees.h"
#endif

namespace tdx::test {
namespace {

using namespace tdx::reg;

std::optional<RaisedError> Wipe(KeyStore& store, const std::wstring& parent,
                                const std::wstring& name) {
  try {
    DeleteKeyTree(store, kHkeyCurrentUser, parent, name);
  } catch (const RaisedError& error) {
    return error;
  }
  return std::nullopt;
}

std::optional<RaisedError> WipeTandrel(KeyStore& store) {
  return Wipe(store, L"Software", L"Tandrel");
}

TEST(WipeStress, ChainOfDepth500InTheMemoryStore) {
  constexpr int kDepth = 500;
  MemoryKeyStore store;
  store.SetRecording(false);
  std::string path = kTandrel;
  for (int level = 0; level <= kDepth; ++level) {
    store.AddValue(path, "Value", kRegSz, std::string("x\0", 2));
    path += "\\k" + std::to_string(level);
  }
  store.AddKey("Software\\Kept");
  // The store is asked before every call; it sees every handle held at that moment.
  std::size_t peak = 0;
  store.SetFaultPlan([&](std::size_t, const MemoryKeyStore::Call&) -> std::optional<Status> {
    peak = std::max(peak, store.OpenHandles());
    return std::nullopt;
  });

  EXPECT_FALSE(WipeTandrel(store));
  EXPECT_FALSE(store.Exists(kTandrel));
  EXPECT_TRUE(store.Exists("Software\\Kept"));
  EXPECT_EQ(store.OpenHandles(), 0U);
  // One handle for each key from the root down to the deepest, and the deepest one's parent
  // handle for its deletion.
  EXPECT_EQ(peak, static_cast<std::size_t>(kDepth + 2));
}

// The same cases on every store of the build.
class WipeStressOnStores : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    store_ = MakeStore(GetParam());
    Clean();
  }
  void TearDown() override {
    Clean();
    if (memory() != nullptr) {
      EXPECT_EQ(memory()->OpenHandles(), 0U);
    }
  }
  void Clean() {
    RemoveTree(*store_, kTandrel);
    RemoveTree(*store_, "S");
  }
  KeyStore& store() { return *store_; }
  MemoryKeyStore* memory() { return dynamic_cast<MemoryKeyStore*>(store_.get()); }

  // Handles of the process, or of the in-memory store.
  long Handles() {
    if (memory() != nullptr) {
      return static_cast<long>(memory()->OpenHandles());
    }
#ifdef _WIN32
    return ProcessHandleCount();
#else
    return 0;
#endif
  }

 private:
  std::unique_ptr<KeyStore> store_;
};

TEST_P(WipeStressOnStores, SubkeyNamesOf254BytesAreWiped) {
  // Under a short parent, so that the full paths stay within what the ANSI calls accept.
  for (const char first : {'a', 'B', 'c'}) {
    const std::string name = first + std::string(253, 'n');
    ASSERT_EQ(name.size(), 254U);
    AddString(store(), "S\\T\\" + name, "Value", "data");
  }
  AddKey(store(), "S\\Kept");
  const long handles = Handles();

  EXPECT_FALSE(Wipe(store(), L"S", L"T"));
  EXPECT_FALSE(KeyExists(store(), "S\\T"));
  EXPECT_TRUE(KeyExists(store(), "S\\Kept"));
  EXPECT_EQ(Handles(), handles);
}

TEST_P(WipeStressOnStores, KeyWithTooManySubkeysStopsTheWipeBeforeAnyIsTouched) {
  constexpr int kSubkeys = 32768;
  const std::string big = std::string(kTandrel) + "\\Big";
  AddKey(store(), std::string(kTandrel) + "\\A");  // listed before Big, so deleted before it
  char name[16];
  if (memory() != nullptr) {
    for (int i = 0; i < kSubkeys; ++i) {
      std::snprintf(name, sizeof(name), "k%05d", i);
      memory()->AddKey(big + "\\" + name);
    }
    memory()->ClearCalls();
  } else {
#ifdef _WIN32
    HKEY parent = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, big.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &parent, nullptr),
              ERROR_SUCCESS);
    for (int i = 0; i < kSubkeys; ++i) {
      std::snprintf(name, sizeof(name), "k%05d", i);
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExA(parent, name, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      RegCloseKey(key);
    }
    RegCloseKey(parent);
#endif
  }
  const long handles = Handles();

  const auto error = WipeTandrel(store());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Number, 6);
  EXPECT_EQ(error->Description, L"Overflow");
  EXPECT_EQ(error->Source, L"TDXRegistryWipe");
  EXPECT_EQ(Handles(), handles);
  EXPECT_FALSE(KeyExists(store(), std::string(kTandrel) + "\\A"));

  // Every subkey of Big is still there, and none was so much as opened.
  KeyHandle key = 0;
  ASSERT_EQ(store().OpenKeyEx(kHkeyCurrentUser, big, 0, kKeyRead, key), 0);
  KeyInfo info;
  EXPECT_EQ(store().QueryInfoKey(key, info), 0);
  store().CloseKey(key);
  EXPECT_EQ(info.subKeys, static_cast<std::uint32_t>(kSubkeys));
  if (memory() != nullptr) {
    for (const MemoryKeyStore::Call& call : memory()->Calls()) {
      EXPECT_EQ(call.name.find(big + "\\"), std::string::npos) << call.op << " " << call.name;
      EXPECT_EQ(call.target.find(big + "\\"), std::string::npos) << call.op << " " << call.target;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, WipeStressOnStores, ::testing::ValuesIn(AllStores()), StoreName);

#ifdef _WIN32
// The real registry alone: its ANSI path limit and its speed.
class WipeStressOnRegistry : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kTandrel); }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kTandrel); }

  // A chain of `levels` keys named k00, k01, ... below the root, built handle by handle so that
  // it may go deeper than a full path can name; returns the deepest key's full path.
  static std::string BuildChain(int levels) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTandrel, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    std::string path = kTandrel;
    for (int level = 0; level < levels; ++level) {
      char name[8];
      std::snprintf(name, sizeof(name), "k%02d", level % 100);
      HKEY next = nullptr;
      EXPECT_EQ(RegCreateKeyExA(key, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &next, nullptr),
                ERROR_SUCCESS);
      RegCloseKey(key);
      key = next;
      path.append("\\").append(name);
    }
    RegCloseKey(key);
    return path;
  }

  static int Depth() {  // levels below the root, following the first subkey
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kTandrel, 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return -1;
    }
    int depth = 0;
    for (;;) {
      char name[256];
      DWORD length = sizeof(name);
      HKEY next = nullptr;
      if (RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != 0 ||
          RegOpenKeyExA(key, name, 0, KEY_READ, &next) != 0) {
        break;
      }
      RegCloseKey(key);
      key = next;
      ++depth;
    }
    RegCloseKey(key);
    return depth;
  }

  WindowsKeyStore store_;
};

TEST_F(WipeStressOnRegistry, DeepestChainThatTheAnsiPathLimitAllowsIsWiped) {
  const std::size_t limit = AnsiPathLimit();
  ASSERT_GT(limit, 0U);
  // Three-letter names: each level adds four bytes to the path.
  const int levels = static_cast<int>((limit - std::string(kTandrel).size()) / 4);
  const std::string deepest = BuildChain(levels);
  std::printf("ANSI key path limit %zu bytes: a chain of %d levels below %s\n", limit, levels,
              kTandrel);
  ASSERT_LE(deepest.size(), limit);
  ASSERT_GT(deepest.size() + 4, limit);
  const long handles = ProcessHandleCount();

  EXPECT_FALSE(WipeTandrel(store_));
  EXPECT_EQ(Depth(), -1) << "the chain is still there";
  EXPECT_EQ(ProcessHandleCount(), handles);
}

TEST_F(WipeStressOnRegistry, OneLevelBeyondThePathLimitStaysAndIsReported) {
  const std::size_t limit = AnsiPathLimit();
  const int levels = static_cast<int>((limit - std::string(kTandrel).size()) / 4) + 1;
  BuildChain(levels);
  const long handles = ProcessHandleCount();

  // The deepest key cannot be opened by its full path, so it counts as nothing to delete; its
  // parent then cannot be deleted, and that refusal reaches the caller. Nothing is deleted.
  const auto error = WipeTandrel(store_);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Description, L"RegDeleteKey failure");
  EXPECT_EQ(error->Number, ERROR_ACCESS_DENIED);
  EXPECT_EQ(error->Source, L"TDXRegistryWipe");
  EXPECT_EQ(Depth(), levels);
  EXPECT_EQ(ProcessHandleCount(), handles);
}

TEST_F(WipeStressOnRegistry, LongestNameDirectlyBelowTheRootExceedsThePathLimit) {
  // 254 bytes can be listed, but with "Software\Tandrel\" in front the full path is 271 bytes.
  const std::size_t limit = AnsiPathLimit();
  const std::string path = std::string(kTandrel) + "\\" + std::string(254, 'n');
  HKEY root = nullptr;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTandrel, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &root, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyExA(root, std::string(254, 'n').c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  RegCloseKey(root);
  const auto error = WipeTandrel(store_);
  if (path.size() <= limit) {
    EXPECT_FALSE(error);
    EXPECT_EQ(Depth(), -1);
  } else {
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Description, L"RegDeleteKey failure");
    EXPECT_EQ(error->Number, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Depth(), 1);
  }
}

TEST_F(WipeStressOnRegistry, HundredThousandKeysAreWiped) {
  constexpr long kKeys = 100000;
  auto start = std::chrono::steady_clock::now();
  BuildBushyTree(kTandrel, kKeys);
  const double built =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long handles = ProcessHandleCount();

  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WipeTandrel(store_));
  const double wiped =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%ld keys: built in %.1f s, wiped in %.1f s\n", kKeys, built, wiped);
  EXPECT_EQ(Depth(), -1);
  EXPECT_EQ(ProcessHandleCount(), handles);
}
#endif

}  // namespace
}  // namespace tdx::test
