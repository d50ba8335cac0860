// The settings operations act on the real settings root, HKEY_CURRENT_USER\Software\Tandrel:
// each test starts and ends without it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "error/RaisedError.h"
#include "registry/LibRegistry.h"
#include "registry/LibRegistryTDX.h"
#include "registry/LibRegistryTDXShared.h"
#include "registry/SystemRegistry.h"
#include "support/RegistryFixture.h"
#include "text/AnsiText.h"

namespace tdx::test {
namespace {

using namespace tdx::reg;

// Pins down where product and shared settings land below one registry root, when a read falls back
// to its default and which errors a write passes on. Tests of the Settings fixture run once per
// store: registry() plants and inspects keys, store() is handed to the operations under test, and
// memory() is null unless the store is the in-memory one, so call counts and injected failures
// depend on it. The Locations table feeds Save and Get, which choose between the product and the
// shared operations. The root is removed before and after every test that touches a store, because
// all of them share it.
const std::string kRoot = kSettingsRoot;

// The value with its terminator, as both stores list it.
std::string StoredString(const std::string& text) { return "1:" + text + std::string(1, '\0'); }

// One section and the two paths expected from it.
struct PathCase {
  std::wstring section;
  std::wstring settingsKeyPath;
  std::wstring sharedSectionPath;
};

// A non-empty section is appended verbatim after one added backslash, with nothing trimmed or
// merged: "\X\" becomes "Software\Tandrel" + "\" + "\X\", hence the doubled backslash in the
// middle. Only the empty section adds no separator. A section named "Shared" gets no special
// treatment.
TEST(SettingsPaths, SectionsAreUsedAsTheyStand) {
  const std::vector<PathCase> cases = {
      {L"", L"Software\\Tandrel", L"Shared"},
      {L"X", L"Software\\Tandrel\\X", L"Shared\\X"},
      {L" ", L"Software\\Tandrel\\ ", L"Shared\\ "},
      {L"A\\B", L"Software\\Tandrel\\A\\B", L"Shared\\A\\B"},
      {L"\\", L"Software\\Tandrel\\\\", L"Shared\\\\"},
      {L"\\X\\", L"Software\\Tandrel\\\\X\\", L"Shared\\\\X\\"},
      {L" X ", L"Software\\Tandrel\\ X ", L"Shared\\ X "},
      {L"Shared", L"Software\\Tandrel\\Shared", L"Shared\\Shared"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "section [" << ToAnsi(c.section) << "]");
    EXPECT_EQ(SettingsKeyPath(c.section), c.settingsKeyPath);
    EXPECT_EQ(SharedSectionPath(c.section), c.sharedSectionPath);
  }
  // A shared location is composed twice.
  EXPECT_EQ(SettingsKeyPath(SharedSectionPath(L"")), L"Software\\Tandrel\\Shared");
  // "X" first becomes "Shared\X", which then serves as the section below the root.
  EXPECT_EQ(SettingsKeyPath(SharedSectionPath(L"X")), L"Software\\Tandrel\\Shared\\X");
}

class Settings : public RegistryTest {
 protected:
  // The base fixture is set up first and torn down last, so registry() is used only between the
  // two.
  void SetUp() override {
    RegistryTest::SetUp();
    registry().RemoveTree(kRoot);
  }
  void TearDown() override {
    registry().RemoveTree(kRoot);
    RegistryTest::TearDown();
  }

  // Counts recorded calls by exact name, failed ones included. It dereferences memory(), so
  // callers must check that for null first.
  std::size_t CallsOf(const std::string& op) {
    std::size_t n = 0;
    for (const auto& call : memory()->Calls()) {
      n += call.op == op ? 1 : 0;
    }
    return n;
  }
};

// Where a write lands, and which operations reach it.
struct Location {
  const char* label;
  // Selects the shared operations, which put "Shared" in front of the section themselves; the
  // section is therefore given without it.
  bool shared;
  std::wstring section;
  // The full path below HKEY_CURRENT_USER, spelled out rather than composed, so that it checks the
  // path functions independently.
  std::string keyPath;
};

// Every row has a different key path, so the same value name can be written at all of them without
// one overwriting another.
std::vector<Location> Locations() {
  return {
      {"root", false, L"", "Software\\Tandrel"},
      {"section", false, L"Viewer", "Software\\Tandrel\\Viewer"},
      {"blank section", false, L" ", "Software\\Tandrel\\ "},
      {"nested section", false, L"A\\B", "Software\\Tandrel\\A\\B"},
      {"shared subtree", true, L"", "Software\\Tandrel\\Shared"},
      {"shared section", true, L"Paths", "Software\\Tandrel\\Shared\\Paths"},
      {"nested shared section", true, L"A\\B", "Software\\Tandrel\\Shared\\A\\B"},
  };
}

// The section comes last when writing but before the default when reading. All these arguments are
// wide strings, so a swapped pair would still compile.
void Save(KeyStore& store, const Location& at, const std::wstring& name,
          const std::wstring& value) {
  if (at.shared) {
    SaveSharedSetting(store, name, value, at.section);
  } else {
    SaveProductSetting(store, name, value, at.section);
  }
}

std::wstring Get(KeyStore& store, const Location& at, const std::wstring& name,
                 const std::wstring& defaultValue) {
  return at.shared ? GetSharedSetting(store, name, at.section, defaultValue)
                   : GetProductSetting(store, name, at.section, defaultValue);
}

TEST_P(Settings, WriteThenReadReturnsTheTextWrittenAtItsLocation) {
  for (const Location& at : Locations()) {
    SCOPED_TRACE(at.label);
    // Values of the previous row would otherwise appear in the snapshot and break the comparison
    // with a single entry.
    registry().RemoveTree(kRoot);
    Save(store(), at, L"Last File", L"C:\\Data\\Caf\u00e9.tdx");
    EXPECT_EQ(Get(store(), at, L"Last File", L"none"), L"C:\\Data\\Caf\u00e9.tdx");

    // Exactly one value exists under the root, at the location of the table.
    std::vector<std::string> values;
    for (const auto& [entry, data] : registry().Snapshot(kRoot)) {
      // A snapshot lists keys by their path alone and values as "path|name", so the bar picks out
      // the values.
      if (entry.find('|') != std::string::npos) {
        values.push_back(entry);
        EXPECT_EQ(data, StoredString(ToAnsi(L"C:\\Data\\Caf\u00e9.tdx")));
      }
    }
    EXPECT_EQ(values, std::vector<std::string>{at.keyPath + "|Last File"});

    // A second write replaces the first; an empty text is a value, not a missing one.
    Save(store(), at, L"Last File", L"");
    // The default differs from the empty text, so a value taken for missing would show up as
    // "none".
    EXPECT_EQ(Get(store(), at, L"Last File", L"none"), L"");
  }
}

// Both families address the same keys: product section "Shared\Paths" and shared section "Paths"
// both give "Software\Tandrel\Shared\Paths".
TEST_P(Settings, ProductSectionsBelowSharedReachTheSharedValues) {
  SaveProductSetting(store(), L"Folder", L"from product", L"Shared\\Paths");
  EXPECT_EQ(GetSharedSetting(store(), L"Folder", L"Paths", L"none"), L"from product");
  SaveSharedSetting(store(), L"Top", L"from shared", L"");
  EXPECT_EQ(GetProductSetting(store(), L"Top", L"Shared", L"none"), L"from shared");
  // The shared operations never address the settings root itself.
  EXPECT_EQ(GetProductSetting(store(), L"Top", L"", L"none"), L"none");
}

TEST_P(Settings, ReadingWithoutTheSettingsRootGivesTheDefaultAndCreatesNothing) {
  // The counts below must cover the reads alone.
  ForgetCalls();
  for (const Location& at : Locations()) {
    SCOPED_TRACE(at.label);
    EXPECT_EQ(Get(store(), at, L"Missing", L"the default"), L"the default");
    EXPECT_EQ(Get(store(), at, L"Missing", L""), L"");
  }
  EXPECT_FALSE(registry().KeyExists(kRoot));
  if (memory() != nullptr) {
    EXPECT_EQ(CallsOf("RegCreateKeyExA"), 0U);
    EXPECT_EQ(CallsOf("RegSetValueExA"), 0U);
  }

  // With the key there but not the value, still the default, and the key stays as it was.
  registry().AddString("Software\\Tandrel\\Viewer", "Other", "x");
  const auto before = registry().Snapshot(kRoot);
  EXPECT_EQ(GetProductSetting(store(), L"Missing", L"Viewer", L"the default"), L"the default");
  // "Other" exists one level up, in Viewer. A read does not climb to the parent key when the
  // section is missing.
  EXPECT_EQ(GetProductSetting(store(), L"Other", L"Viewer\\Deeper", L"the default"),
            L"the default");
  EXPECT_EQ(registry().Snapshot(kRoot), before);
}

// Section "A\B" of the shared subtree needs four new keys, and RegCreateKeyEx makes missing
// intermediate keys itself.
TEST_P(Settings, WritingWithoutTheSettingsRootCreatesEveryKeyInOneCall) {
  ASSERT_FALSE(registry().KeyExists(kRoot));
  ForgetCalls();
  SaveSharedSetting(store(), L"Name", L"value", L"A\\B");
  for (const char* key : {"Software\\Tandrel", "Software\\Tandrel\\Shared",
                          "Software\\Tandrel\\Shared\\A", "Software\\Tandrel\\Shared\\A\\B"}) {
    EXPECT_TRUE(registry().KeyExists(key)) << key;
  }
  EXPECT_EQ(GetSharedSetting(store(), L"Name", L"A\\B", L"none"), L"value");
  if (memory() != nullptr) {
    EXPECT_EQ(CallsOf("RegCreateKeyExA"), 1U) << "the missing keys are created together";
  }
}

TEST_P(Settings, AfterAWipeEveryValueReadsAsItsDefault) {
  for (const Location& at : Locations()) {
    Save(store(), at, L"Name", std::wstring(L"value at ") + FromAnsi(at.label));
  }
  SaveProductSetting(store(), L"Other", L"x", L"Viewer");
  // The parent path and the name of the key to delete are separate arguments; together they form
  // the root.
  DeleteKeyTree(store(), kHkeyCurrentUser, L"Software", L"Tandrel");

  EXPECT_FALSE(registry().KeyExists(kRoot));
  for (const Location& at : Locations()) {
    SCOPED_TRACE(at.label);
    EXPECT_EQ(Get(store(), at, L"Name", L"default"), L"default");
  }
  EXPECT_EQ(GetProductSetting(store(), L"Other", L"Viewer", L"default"), L"default");
}

struct FaultCase {
  const char* failingCall;
  std::size_t passing;  // calls of failingCall that run as usual before the failing ones
  Status status;
  // The description expected in the raised error, which tells which step of the write failed.
  const wchar_t* description;
  bool sectionKeyStays;  // whether the section's key exists after the failure
};

TEST_P(Settings, AFailingWriteReachesTheCallerUnchanged) {
  if (memory() == nullptr) {
    GTEST_SKIP() << "failures are injected into the in-memory store";
  }
  const std::vector<FaultCase> cases = {
      // The first open fails as the key is missing; then the create is refused.
      {"RegCreateKeyExA", 0, kErrorAccessDenied, L"RegCreateKeyEx failure", false},
      // Every open is refused: the second open, after the create, raises.
      {"RegOpenKeyExA", 0, 1009, L"RegOpenKeyEx failure", true},
      // The first open finds no key (2); the second, after the create, raises its own status.
      {"RegOpenKeyExA", 1, kErrorAccessDenied, L"RegOpenKeyEx failure", true},
      {"RegSetValueExA", 0, 14, L"RegSetValueEx failure", true},
  };
  for (const bool shared : {false, true}) {
    for (const FaultCase& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.failingCall << " after " << c.passing << (shared ? ", shared" : ""));
      registry().RemoveTree(kRoot);
      memory()->SetFaultPlan(
          [&c, seen = std::size_t{0}](std::size_t, const MemoryKeyStore::Call& call) mutable {
            const bool fails = call.op == c.failingCall && seen++ >= c.passing;
            return fails ? std::optional<Status>(c.status) : std::nullopt;
          });
      const RaisedError raised = Raised([&] {
        if (shared) {
          SaveSharedSetting(store(), L"Name", L"value", L"S");
        } else {
          SaveProductSetting(store(), L"Name", L"value", L"S");
        }
      });
      memory()->SetFaultPlan(nullptr);
      EXPECT_EQ(raised, Fresh(c.status, c.description));
      EXPECT_EQ(memory()->OpenHandles(), 0U);
      // Nothing is rolled back: keys created before the failure stay.
      const std::string sectionKey =
          shared ? "Software\\Tandrel\\Shared\\S" : "Software\\Tandrel\\S";
      EXPECT_EQ(registry().KeyExists(sectionKey), c.sectionKeyStays);
    }
  }
}

// Refusals of the store itself: a key name beyond the registry's limit, a value name beyond its.
TEST_P(Settings, ARefusedWriteReachesTheCallerWithTheStoresStatus) {
  // Key names are limited to 255 characters and value names to 16,383, so both texts are too long
  // while still converting to the code page.
  const std::wstring longSection = std::wstring(300, L'k');
  const std::wstring longName = std::wstring(16384, L'v');

  // What the store answers to the same calls, made directly.
  KeyHandle key = 0;
  std::uint32_t disposition = 0;
  // The expected status is taken from the store instead of being fixed here, since stores may word
  // the same refusal differently.
  const Status createStatus = store().CreateKeyEx(
      kHkeyCurrentUser, ToAnsi(SettingsKeyPath(longSection)), "0", 0, 0, key, disposition);
  UniqueKey(key, {&store()}).reset();  // made, if at all, only for its status
  registry().AddKey("Software\\Tandrel\\S");
  key = 0;
  ASSERT_EQ(store().OpenKeyEx(kHkeyCurrentUser, "Software\\Tandrel\\S", 0, kKeyWrite, key), 0);
  UniqueKey opened(key, {&store()});
  // One character and its terminator, hence the data length of 2 passed below.
  const std::string one = std::string(1, 'a') + std::string(1, '\0');
  const Status setStatus =
      store().SetValueEx(opened.get(), ToAnsi(longName), kRegSz,
                         reinterpret_cast<const unsigned char*>(one.data()), 2);
  opened.reset();
  if (createStatus == 0 || setStatus == 0) {
    GTEST_SKIP() << "this store has no such limits";
  }
  // The direct calls left a key behind; the saves must start without the root.
  registry().RemoveTree(kRoot);

  EXPECT_EQ(Raised([&] { SaveProductSetting(store(), L"Name", L"value", longSection); }),
            Fresh(createStatus, L"RegCreateKeyEx failure"));
  EXPECT_EQ(Raised([&] { SaveSharedSetting(store(), longName, L"value", L"S"); }),
            Fresh(setStatus, L"RegSetValueEx failure"));
  // The key was made before the value was refused, and stays.
  EXPECT_TRUE(registry().KeyExists("Software\\Tandrel\\Shared\\S"));
}

// Unlike a write, a read raises nothing: a refused open and a refused query both end in the
// default. The values are stored first, so the default cannot come from a missing value.
TEST_P(Settings, AFailingReadGivesTheDefault) {
  if (memory() == nullptr) {
    GTEST_SKIP() << "failures are injected into the in-memory store";
  }
  SaveProductSetting(store(), L"Name", L"value", L"S");
  SaveSharedSetting(store(), L"Name", L"value", L"S");
  for (const char* op : {"RegOpenKeyExA", "RegQueryValueExA"}) {
    SCOPED_TRACE(op);
    memory()->SetFaultPlan(FailCalls(op, kErrorAccessDenied));
    EXPECT_EQ(GetProductSetting(store(), L"Name", L"S", L"default"), L"default");
    EXPECT_EQ(GetSharedSetting(store(), L"Name", L"S", L"default"), L"default");
    memory()->SetFaultPlan(nullptr);
  }
}

TEST_P(Settings, TextTheCodePageCannotCarryIsRefusedAndStoresNothing) {
  // What the lossy conversion would have made of the texts below: reading or writing them must
  // never reach these.
  SaveProductSetting(store(), L"??", L"question marks", L"");
  // "L" is the best fit of U+0141, "ab" is what remains of "ab\0cd" when cut at the NUL, and the
  // sections "L\A" and "a" play the same parts for keys.
  SaveProductSetting(store(), L"L", L"ell", L"");
  SaveProductSetting(store(), L"ab", L"ab value", L"");
  SaveProductSetting(store(), L"x", L"in ??", L"??");
  SaveProductSetting(store(), L"x", L"in L\\A", L"L\\A");
  SaveProductSetting(store(), L"x", L"in a", L"a");
  const auto before = registry().Snapshot(kRoot);

  struct Case {
    const char* label = "";
    std::wstring name;
    std::wstring value;
    std::wstring section;
    const wchar_t* description = L"";
  };
  // The cases keep only a pointer into this string, so it must outlive them and stay unmodified.
  const std::wstring set = L"RegSetValueEx failure";
  const std::vector<Case> cases = {
      {"value without a mapping", L"V", L"\u65e5\u672c\u8a9e", L"", set.c_str()},
      {"name without a mapping", L"\u65e5\u672c", L"first", L"", set.c_str()},
      {"another such name", L"\u97d3\u56fd", L"second", L"", set.c_str()},
      {"section without a mapping", L"x", L"v", L"\u65e5\u672c", L"RegOpenKeyEx failure"},
      {"another such section", L"x", L"v", L"\u97d3\u56fd", L"RegOpenKeyEx failure"},
      {"name with a best fit", L"\u0141", L"v", L"", set.c_str()},
      {"value with a best fit", L"V", L"C:\uFF3Cdata", L"", set.c_str()},
      {"section with a best-fit backslash", L"x", L"v", L"\u0141\uFF3CA", L"RegOpenKeyEx failure"},
      {"section with a set-minus", L"x", L"v", L"L\u2216A", L"RegOpenKeyEx failure"},
      {"value with a lone surrogate", L"V", L"\xD800", L"", set.c_str()},
      {"name with a NUL", std::wstring(L"ab\0cd", 5), L"v", L"", set.c_str()},
      {"section with a NUL", L"x", L"v", std::wstring(L"a\0b", 3), L"RegOpenKeyEx failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Raised([&] { SaveProductSetting(store(), c.name, c.value, c.section); }),
              Fresh(kErrorNoUnicodeTranslation, c.description));
    // The snapshot holds no Shared key, so a bad name or value must be refused before that key is
    // created, even though the error names RegSetValueEx.
    EXPECT_EQ(Raised([&] { SaveSharedSetting(store(), c.name, c.value, c.section); }),
              Fresh(kErrorNoUnicodeTranslation, c.description));
    EXPECT_EQ(registry().Snapshot(kRoot), before) << "something was stored";
    // A read with the same name and section gives the default, never the data of another key.
    EXPECT_EQ(GetProductSetting(store(), c.name, c.section, L"default"), L"default");
  }
}

TEST_P(Settings, TextTheCodePageHoldsRoundTripsByteForByte) {
  // Accents, the euro sign, a byte that 1252 leaves undefined (U+0081 <-> 0x81), a question
  // mark, and a NUL inside a value, which is stored as part of it.
  const std::wstring name = L"Cl\u00e9 ?";
  const std::wstring section = L"R\u00e9glages\\\u00c9t\u00e9";
  // The explicit length of 19 is needed because a string built from the pointer alone would end at
  // the embedded NUL, dropping "fin".
  const std::wstring value = std::wstring(L"\u00c7a co\u00fbte 5 \u20ac \u0153\u0081\0fin", 19);
  SaveProductSetting(store(), name, value, section);
  EXPECT_EQ(GetProductSetting(store(), name, section, L"default"), value);
  const std::string key = "Software\\Tandrel\\R\xe9glages\\\xc9t\xe9";
  // Each character becomes one byte, so the length is again 19. The literal is split after \xc7
  // because a hex escape would swallow the following "a" as another digit.
  EXPECT_EQ(registry().Snapshot(key).at(key + "|Cl\xe9 ?"),
            StoredString(std::string("\xc7"
                                     "a co\xfbte 5 \x80 \x9c\x81\0fin",
                                     19)));
}

INSTANTIATE_TEST_SUITE_P(Stores, Settings, ::testing::ValuesIn(AllStores()), StoreName);

// The overloads without a store use the system's: under Wine the real registry.
class SystemSettings : public ::testing::Test {
 protected:
  void SetUp() override { RemoveTree(SystemRegistry(), kRoot); }
  void TearDown() override { RemoveTree(SystemRegistry(), kRoot); }
};

TEST_F(SystemSettings, TheStorelessOperationsUseTheSystemRegistry) {
  SaveProductSetting(L"Window", L"maximised", L"Viewer");
  SaveSharedSetting(L"Data", L"D:\\Tandrel", L"");
  EXPECT_EQ(GetProductSetting(L"Window", L"Viewer", L"none"), L"maximised");
  EXPECT_EQ(GetSharedSetting(L"Data", L"", L"none"), L"D:\\Tandrel");
  // Reading through a named store and a full path proves where the value went; a save and a get
  // that shared a wrong store would still agree with each other.
  EXPECT_EQ(GetStringValue(SystemRegistry(), kHkeyCurrentUser, L"Software\\Tandrel\\Shared",
                           L"Data", L"none"),
            L"D:\\Tandrel");

  DeleteKeyTree(SystemRegistry(), kHkeyCurrentUser, L"Software", L"Tandrel");
  EXPECT_EQ(GetProductSetting(L"Window", L"Viewer", L"none"), L"none");
  EXPECT_EQ(GetSharedSetting(L"Data", L"", L"none"), L"none");
  EXPECT_FALSE(KeyExists(SystemRegistry(), kRoot));
}

}  // namespace
}  // namespace tdx::test
