// The wipe fuzz target's checks, each shown to catch what it is for: a real wipe of a small tree,
// then one fault planted in what it left or raised.

#include "WipeChecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "registry/LibRegistry.h"

namespace tdx::fuzz {
namespace {

using reg::KeyHandle;
using reg::MemoryKeyStore;

// One row of the table: a fault and the exact text expected for it.
struct Plant {
  const char* name;
  bool wipe;  // false: the wipe is left out
  std::function<void(MemoryKeyStore&, WipeRun&)> plant;
  std::optional<std::string> broken;  // what BrokenCheck reports, nothing for a sound run
};

TEST(WipeChecks, ReportEachPlantedFaultAndNothingForASoundRun) {
  // Differs from the row with error 5 above it only in its source. Neither row sets the mark, yet
  // the texts expected differ, so the fields must be judged before the missing mark.
  const RaisedError foreign{5, L"Other", L"RegDeleteKey failure", L"", 0};
  const Plant plants[] = {
      {"a sound run", true, [](MemoryKeyStore&, WipeRun&) {}, std::nullopt},
      {"a handle left open", true,
       [](MemoryKeyStore& store, WipeRun&) {
         // Never closed: the open handle is itself the fault.
         KeyHandle key = 0;
         // A failed ASSERT in a lambda leaves only the lambda, so the loop still goes on to
         // BrokenCheck.
         ASSERT_EQ(store.OpenKeyEx(reg::kHkeyCurrentUser, "Software\\Other", 0, reg::kKeyRead, key),
                   0);
       },
       "handles left open: 1"},
      {"a key outside deleted", true,
       [](MemoryKeyStore& store, WipeRun&) {
         KeyHandle parent = 0;
         ASSERT_EQ(
             store.OpenKeyEx(reg::kHkeyCurrentUser, "Software", 0, reg::kKeyAllAccess, parent), 0);
         ASSERT_EQ(store.DeleteKey(parent, "Other"), 0);
         // Closed so that the deleted key is the only fault, not an open handle as well.
         store.CloseKey(parent);
       },
       "changed outside the tree: Software\\Other"},
      {"a key made in the tree", true,
       [](MemoryKeyStore& store, WipeRun&) { store.AddKey(kRoot + "\\New"); },
       "created or altered: Software\\Tandrel\\New"},
      {"the tree left without a cause", false, [](MemoryKeyStore&, WipeRun&) {},
       "left in a wiped tree: Software\\Tandrel"},
      {"an error without a cause", true,
       [](MemoryKeyStore&, WipeRun& run) {
         run.error = RaisedError{5, L"TDXRegistryWipe", L"RegDeleteKey failure", L"", 0};
       },
       "error without fault or mark: 5"},
      {"an error of another source", true,
       [&](MemoryKeyStore&, WipeRun& run) { run.error = foreign; }, "error fields not as raised"},
      {"an error number that nothing explains", true,
       [](MemoryKeyStore&, WipeRun& run) {
         // The mark accounts for there being an error at all, which leaves only its number to
         // report.
         run.marked = true;
         run.error = RaisedError{1234, L"TDXRegistryWipe", L"RegDeleteKey failure", L"", 0};
       },
       "unexplained error number: 1234"},
  };
  for (const Plant& p : plants) {
    SCOPED_TRACE(p.name);
    MemoryKeyStore store;
    store.AddKey(kRoot + "\\A\\B");
    // The length keeps the terminator: without it the string would stop at the NUL and hold one
    // byte, not two.
    store.AddValue(kRoot + "\\A", "V", reg::kRegSz, std::string("1\0", 2));
    store.AddKey("Software\\Other");
    // Shares the root's name as a prefix but lies outside the tree. A check that compared prefixes
    // without the separator would report it as left behind, even in the sound run.
    store.AddKey("Software\\TandrelX");
    WipeRun run;
    // Taken before the wipe and the plant, so that changes made by either can be told from what
    // was there.
    run.before = store.Snapshot("Software");
    if (p.wipe) {
      reg::DeleteKeyTree(store, reg::kHkeyCurrentUser, L"Software", L"Tandrel");
      ASSERT_FALSE(store.Exists(kRoot));
    }
    p.plant(store, run);
    EXPECT_EQ(BrokenCheck(store, run), p.broken);
  }
}

}  // namespace
}  // namespace tdx::fuzz
