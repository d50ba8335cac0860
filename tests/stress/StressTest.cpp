// The wipe at scale: deep chains, many keys, the longest names, and a key with too many
// subkeys, on the in-memory store and (under Wine) on the real registry.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "StressSupport.h"
#include "error/RaisedError.h"
#include "memory_store/MemoryKeyStore.h"
#include "registry/LibRegistry.h"
#include "support/RegistryFixture.h"
#include "support/TestHandles.h"
#include "support/TestRegistry.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tdx::test {
namespace {

using namespace tdx::reg;

std::optional<RaisedError> Wipe(KeyStore& store, const std::wstring& parent,
                                const std::wstring& name) {
  return Caught([&] { DeleteKeyTree(store, kHkeyCurrentUser, parent, name); });
}

std::optional<RaisedError> WipeTandrel(KeyStore& store) {
  return Wipe(store, L"Software", L"Tandrel");
}

TEST(WipeStress, ChainOfDepth500InTheMemoryStore) {
  constexpr int kDepth = 500;
  const std::unique_ptr<TestRegistry> registry = MakeRegistry(StoreKind::Memory);
  MemoryKeyStore& store = *registry->Memory();
  store.SetRecording(false);
  registry->BuildChain(kSettingsRoot, kDepth);
  registry->AddKey("Software\\Kept");
  // The store is asked before every call; it sees every handle held at that moment.
  std::size_t peak = 0;
  store.SetFaultPlan([&](std::size_t, const MemoryKeyStore::Call&) -> std::optional<Status> {
    peak = std::max(peak, store.OpenHandles());
    return std::nullopt;
  });

  EXPECT_FALSE(WipeTandrel(store));
  EXPECT_FALSE(store.Exists(kSettingsRoot));
  EXPECT_TRUE(store.Exists("Software\\Kept"));
  EXPECT_EQ(store.OpenHandles(), 0U);
  // One handle for each key from the root down to the deepest, and the deepest one's parent
  // handle for its deletion.
  EXPECT_EQ(peak, static_cast<std::size_t>(kDepth + 2));
}

// The same cases on every store of the build.
class WipeStressOnStores : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    Clean();
  }
  void TearDown() override {
    Clean();
    RegistryTest::TearDown();
  }
  void Clean() {
    registry().RemoveTree(kSettingsRoot);
    registry().RemoveTree("S");
  }
};

TEST_P(WipeStressOnStores, SubkeyNamesOf254BytesAreWiped) {
  // Under a short parent, so that the full paths stay within what the ANSI calls accept.
  for (const char first : {'a', 'B', 'c'}) {
    const std::string name = first + std::string(253, 'n');
    ASSERT_EQ(name.size(), 254U);
    registry().AddString("S\\T\\" + name, "Value", "data");
  }
  registry().AddKey("S\\Kept");
  const long handles = registry().OpenHandles();

  EXPECT_FALSE(Wipe(store(), L"S", L"T"));
  EXPECT_FALSE(registry().KeyExists("S\\T"));
  EXPECT_TRUE(registry().KeyExists("S\\Kept"));
  EXPECT_EQ(registry().OpenHandles(), handles);
}

TEST_P(WipeStressOnStores, KeyWithTooManySubkeysStopsTheWipeBeforeAnyIsTouched) {
  constexpr int kSubkeys = 32768;
  const std::string big = kSettingsRoot + "\\Big";
  registry().AddKey(kSettingsRoot + "\\A");  // listed before Big, so deleted before it
  registry().BuildBushyTree(big, kSubkeys + 1, kSubkeys);
  ForgetCalls();
  const long handles = registry().OpenHandles();

  const auto error = WipeTandrel(store());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Number, 6);
  EXPECT_EQ(error->Description, L"Overflow");
  EXPECT_EQ(error->Source, L"TDXRegistryWipe");
  EXPECT_EQ(registry().OpenHandles(), handles);
  EXPECT_FALSE(registry().KeyExists(kSettingsRoot + "\\A"));

  // Every subkey of Big is still there, and none was so much as opened.
  KeyInfo info;
  {
    KeyHandle key = 0;
    ASSERT_EQ(store().OpenKeyEx(kHkeyCurrentUser, big, 0, kKeyRead, key), 0);
    const UniqueKey opened(key, {&store()});
    EXPECT_EQ(store().QueryInfoKey(opened.get(), info), 0);
  }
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
  void SetUp() override { registry_->RemoveTree(kSettingsRoot); }
  void TearDown() override { registry_->RemoveTree(kSettingsRoot); }

  static int Depth() {  // levels below the root, following the first subkey
    HKEY root = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsRoot.c_str(), 0, KEY_READ, &root) !=
        ERROR_SUCCESS) {
      return -1;
    }
    UniqueHkey key(root);
    int depth = 0;
    for (;;) {
      char name[256];
      DWORD length = sizeof(name);
      HKEY next = nullptr;
      if (RegEnumKeyExA(key.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) != 0 ||
          RegOpenKeyExA(key.get(), name, 0, KEY_READ, &next) != 0) {
        break;
      }
      key = UniqueHkey(next);
      ++depth;
    }
    return depth;
  }

  std::unique_ptr<TestRegistry> registry_ = MakeRegistry(StoreKind::Windows);
  KeyStore& store_ = registry_->Store();
};

// On either side of the path limit: the deepest chain that it allows is wiped; one level more
// cannot be opened at its deepest key by its full path, which so counts as nothing to delete;
// its parent then cannot be deleted, and that refusal reaches the caller with nothing deleted.
TEST_F(WipeStressOnRegistry, AChainIsWipedUpToTheAnsiPathLimitAndReportedBeyondIt) {
  const std::size_t limit = AnsiPathLimit();
  ASSERT_GT(limit, 0U);
  // Three-letter names: each level adds four bytes to the path.
  const int allowed = static_cast<int>((limit - kSettingsRoot.size()) / 4);
  std::printf("ANSI key path limit %zu bytes: a chain of %d levels below %s\n", limit, allowed,
              kSettingsRoot.c_str());
  for (const int levels : {allowed, allowed + 1}) {
    SCOPED_TRACE(levels);
    registry_->RemoveTree(kSettingsRoot);
    const std::string deepest = registry_->BuildChain(kSettingsRoot, levels);
    ASSERT_EQ(deepest.size() <= limit, levels == allowed);
    const long handles = registry_->OpenHandles();

    const auto error = WipeTandrel(store_);
    EXPECT_EQ(registry_->OpenHandles(), handles);
    if (levels == allowed) {
      EXPECT_FALSE(error);
      EXPECT_EQ(Depth(), -1) << "the chain is still there";
      continue;
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, test::Fresh(ERROR_ACCESS_DENIED, L"RegDeleteKey failure"));
    EXPECT_EQ(Depth(), levels);
  }
}

TEST_F(WipeStressOnRegistry, LongestNameDirectlyBelowTheRootExceedsThePathLimit) {
  // 254 bytes can be listed, but with "Software\Tandrel\" in front the full path is 271 bytes.
  const std::string path = kSettingsRoot + "\\" + std::string(254, 'n');
  ASSERT_GT(path.size(), AnsiPathLimit());
  registry_->AddKey(path);
  const auto error = WipeTandrel(store_);
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, test::Fresh(ERROR_ACCESS_DENIED, L"RegDeleteKey failure"));
  EXPECT_EQ(Depth(), 1);
}

TEST_F(WipeStressOnRegistry, HundredThousandKeysAreWiped) {
  constexpr long kKeys = 100000;
  auto start = std::chrono::steady_clock::now();
  registry_->BuildBushyTree(kSettingsRoot, kKeys);
  const double built =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long handles = registry_->OpenHandles();

  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WipeTandrel(store_));
  const double wiped =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%ld keys: built in %.1f s, wiped in %.1f s\n", kKeys, built, wiped);
  EXPECT_EQ(Depth(), -1);
  EXPECT_EQ(registry_->OpenHandles(), handles);
}
#endif

}  // namespace
}  // namespace tdx::test
