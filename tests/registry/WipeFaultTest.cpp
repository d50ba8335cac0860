// How a wipe fails: every registry call of a wipe made to fail in turn, an error travelling up
// from deep in the recursion, and a key with too many subkeys.
// These need the in-memory store, which alone can make a chosen call fail.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "memory_store/MemoryKeyStore.h"
#include "registry/LibRegistry.h"
#include "support/RegistryFixture.h"

namespace tdx::test {
namespace {

using namespace tdx::reg;

constexpr Status kInjected = 1234;  // a status no store returns by itself

// About a dozen keys on three levels below Software\Tree, a value on each, and neighbours
// that share the prefix of its name.
void BuildTree(MemoryKeyStore& store) {
  const char* keys[] = {"Tree",        "Tree\\A",     "Tree\\A\\A1", "Tree\\A\\A1\\x",
                        "Tree\\A\\A2", "Tree\\B",     "Tree\\B\\B1", "Tree\\B\\B1\\y",
                        "Tree\\C",     "Tree\\C\\C1", "Tree\\C\\C2", "Tree\\C\\C3"};
  for (const char* key : keys) {
    store.AddValue(std::string("Software\\") + key, "Value", kRegSz, key);
  }
  store.AddValue("Software\\TreeX", "Value", kRegSz, "neighbour");
  store.AddValue("Software\\Tre", "Value", kRegSz, "neighbour");
  store.AddValue("Software\\Other\\Tree", "Value", kRegSz, "neighbour");
}

std::map<std::string, std::string> Outside(const MemoryKeyStore& store) {
  auto all = store.Snapshot("Software");
  for (auto it = all.begin(); it != all.end();) {
    const std::string& path = it->first;
    const bool inTree = path == "Software\\Tree" || path.rfind("Software\\Tree\\", 0) == 0 ||
                        path.rfind("Software\\Tree|", 0) == 0;
    it = inTree ? all.erase(it) : std::next(it);
  }
  return all;
}

void Wipe(MemoryKeyStore& store) { DeleteKeyTree(store, kHkeyCurrentUser, L"Software", L"Tree"); }

TEST(WipeFaults, EveryFailingCallOfAWipeIsReportedAsItsOwnErrorAndNothingElseIsTouched) {
  std::size_t points = 0;
  {
    MemoryKeyStore store;
    BuildTree(store);
    store.ClearCalls();
    Wipe(store);
    points = store.CallCount();
    ASSERT_FALSE(store.Exists("Software\\Tree"));
  }
  ASSERT_GT(points, 12U * 6U);

  for (std::size_t point = 0; point < points; ++point) {
    SCOPED_TRACE("failing call " + std::to_string(point));
    MemoryKeyStore store;
    BuildTree(store);
    const auto outside = Outside(store);
    const auto before = store.Snapshot("Software\\Tree");
    store.ClearCalls();
    store.SetFaultPlan(FailCallNumber(point, kInjected));

    const std::optional<RaisedError> error = Caught([&] { Wipe(store); });

    const MemoryKeyStore::Call& failed = store.Calls().at(point);
    ASSERT_EQ(failed.status, kInjected);
    if (failed.op == "RegCloseKey") {
      // The status of a close is ignored: the wipe completes.
      EXPECT_FALSE(error.has_value());
      EXPECT_FALSE(store.Exists("Software\\Tree"));
    } else if (failed.op == "RegOpenKeyExA" && failed.options == kOptionOpenLink && point != 0) {
      // A key below the top that cannot be opened counts as nothing to delete. It then still
      // stands when its parent is deleted, which the store refuses.
      EXPECT_EQ(error, Fresh(kErrorAccessDenied, L"RegDeleteKey failure"));
    } else {
      const std::wstring description =
          failed.op == "RegOpenKeyExA" ? L"RegOpenKeyEx failure" : L"RegDeleteKey failure";
      EXPECT_EQ(error, Fresh(kInjected, description)) << failed.op << " " << failed.target;
      if (point == 0) {
        // The key the caller names may be absent, but a refusal of its open is an error.
        EXPECT_EQ(store.Snapshot("Software\\Tree"), before);
      }
    }

    EXPECT_EQ(store.OpenHandles(), 0U);
    EXPECT_EQ(Outside(store), outside);
    // Nothing is restored or created: what is left is part of what was there, and every key
    // whose deletion succeeded before the failure stays deleted.
    const auto after = store.Snapshot("Software\\Tree");
    for (const auto& [path, contents] : after) {
      ASSERT_TRUE(before.count(path) == 1 && before.at(path) == contents) << path;
    }
    std::string parent;
    for (const auto& call : store.Calls()) {
      if (call.op == "RegOpenKeyExA" && call.options == 0) {
        parent = call.name;
      }
      if (call.op == "RegDeleteKeyA" && call.status == 0) {
        EXPECT_FALSE(store.Exists(parent + "\\" + call.name)) << parent << "\\" << call.name;
      }
    }
  }
  std::printf("[ fault injection ] %zu injection points tried, one wipe each\n", points);
  ::testing::Test::RecordProperty("injection_points", static_cast<int>(points));
}

TEST(WipeFaults, AnErrorThreeLevelsDownReachesTheTopUnchangedAfterEveryLevelClosedItsKey) {
  MemoryKeyStore store;
  store.AddValue("Software\\Top\\L1\\L2\\L3", "V", kRegSz, "x");
  store.AddValue("Software\\Top\\L1\\L2\\L3\\Leaf", "V", kRegSz, "x");
  store.ClearCalls();
  // The deletion of L3 through L2, three levels below the key of the top call.
  store.SetFaultPlan(FailCalls("RegDeleteKeyA", kInjected, "L3"));
  EXPECT_EQ(Raised([&] { DeleteKeyTree(store, kHkeyCurrentUser, L"Software", L"Top"); }),
            Fresh(kInjected, L"RegDeleteKey failure"));

  std::vector<std::string> closedAfterFailure;
  bool failed = false;
  for (const auto& call : store.Calls()) {
    failed = failed || call.status == kInjected;
    if (failed && call.op == "RegCloseKey") {
      closedAfterFailure.push_back(call.target);
    }
  }
  EXPECT_EQ(closedAfterFailure,
            (std::vector<std::string>{"Software\\Top\\L1\\L2",  // the parent DeleteKey opened
                                      "Software\\Top\\L1\\L2\\L3", "Software\\Top\\L1\\L2",
                                      "Software\\Top\\L1", "Software\\Top"}));
  EXPECT_EQ(store.OpenHandles(), 0U);
  EXPECT_FALSE(store.Exists("Software\\Top\\L1\\L2\\L3\\Leaf"));
  EXPECT_TRUE(store.Exists("Software\\Top\\L1\\L2\\L3"));
}

TEST(WipeFaults, MoreThan32767SubkeysRaiseTheOverflowBeforeAnyIsTouched) {
  // On either side of the limit: 32,767 direct subkeys are wiped, one more is refused whole.
  for (const int subKeys : {32767, 32768}) {
    SCOPED_TRACE(subKeys);
    const bool fits = subKeys <= 32767;
    MemoryKeyStore store;
    for (int i = 0; i < subKeys; ++i) {
      store.AddKey("Software\\Top\\" + std::to_string(i));
    }
    store.ClearCalls();
    const std::optional<RaisedError> error =
        Caught([&] { DeleteKeyTree(store, kHkeyCurrentUser, L"Software", L"Top"); });
    EXPECT_EQ(store.OpenHandles(), 0U);
    if (fits) {
      EXPECT_EQ(error, std::nullopt);
      EXPECT_FALSE(store.Exists("Software\\Top"));
      continue;
    }
    EXPECT_EQ(error, Fresh(kOverflowNumber, kOverflowDescription));
    for (const auto& call : store.Calls()) {
      EXPECT_NE(call.op, "RegEnumKeyExA");
      EXPECT_NE(call.op, "RegDeleteKeyA");
    }
    EXPECT_EQ(store.Snapshot("Software\\Top").size(), static_cast<std::size_t>(subKeys) + 1);
  }
}

TEST(WipeFaults, AKeyDeletedByAnotherHandleMidWipeIsReportedLikeAnyFailure) {
  // Another program deletes the leaf between its listing and its query: the handle the wipe
  // holds then answers ERROR_KEY_DELETED.
  MemoryKeyStore store;
  store.AddKey("Software\\Top\\Leaf");
  bool deleted = false;
  store.SetFaultPlan([&](std::size_t, const MemoryKeyStore::Call& call) -> std::optional<Status> {
    if (!deleted && call.op == "RegQueryInfoKeyA" && call.target == "Software\\Top\\Leaf") {
      deleted = true;
      KeyHandle other = 0;
      store.OpenKeyEx(kHkeyCurrentUser, "Software\\Top", 0, kKeyAllAccess, other);
      const UniqueKey parent(other, {&store});
      store.DeleteKey(parent.get(), "Leaf");
    }
    return std::nullopt;
  });
  EXPECT_EQ(Raised([&] { DeleteKeyTree(store, kHkeyCurrentUser, L"Software", L"Top"); }),
            Fresh(kErrorKeyDeleted, L"RegDeleteKey failure"));
  EXPECT_EQ(store.OpenHandles(), 0U);
}

}  // namespace
}  // namespace tdx::test
