// The wipe of the real settings root, HKEY_CURRENT_USER\Software\Tandrel, as the program makes
// it. Each test binary has a registry of its own, so the real key can be used.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "registry/LibRegistry.h"
#include "support/RegistryFixture.h"

namespace tdx::test {
namespace {

using namespace tdx::reg;

const std::string kRoot = kSettingsRoot;

class SettingsRootWipe : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    Clear();
  }
  void TearDown() override {
    Clear();
    RegistryTest::TearDown();
  }
  void Clear() {
    registry().RemoveTree(kRoot);
    for (const std::string& lookalike : SettingsRootLookalikes()) {
      registry().RemoveTree(lookalike);
    }
  }

  void Wipe() { DeleteKeyTree(store(), kHkeyCurrentUser, L"Software", L"Tandrel"); }
};

TEST_P(SettingsRootWipe, RemovesTheWholeTreeAndLeavesLookalikeSiblingsAsTheyWere) {
  registry().AddString(kRoot, "", "root default");
  registry().AddString(kRoot, "InstallDir", "C:\\Tandrel");
  registry().AddString(kRoot + "\\Shared\\Paths", "Data", "D:\\data");
  registry().AddString(kRoot + "\\Shared\\Paths\\Recent", "1", "a.tdx");
  registry().AddString(kRoot + "\\Viewer\\Window", "Left", "10");
  registry().AddValue(kRoot + "\\Viewer", "Flags", 4, std::string("\x01\x00\x00\x00", 4));
  registry().AddKey(kRoot + "\\Empty");
  for (const char* sibling :
       {"Software\\TandrelX", "Software\\Tandrel Tools", "Software\\Tandre"}) {
    registry().AddString(std::string(sibling) + "\\Inner", "Keep", "yes");
    registry().AddString(sibling, "Keep", "yes");
  }
  const auto x = registry().Snapshot("Software\\TandrelX");
  const auto tools = registry().Snapshot("Software\\Tandrel Tools");
  const auto tandre = registry().Snapshot("Software\\Tandre");
  ASSERT_EQ(x.size(), 4U);

  Wipe();

  EXPECT_FALSE(registry().KeyExists(kRoot));
  EXPECT_EQ(registry().Snapshot("Software\\TandrelX"), x);
  EXPECT_EQ(registry().Snapshot("Software\\Tandrel Tools"), tools);
  EXPECT_EQ(registry().Snapshot("Software\\Tandre"), tandre);
  EXPECT_TRUE(registry().KeyExists("Software"));

  Wipe();  // a second wipe finds nothing and is no error
}

TEST_P(SettingsRootWipe, RemovesTheDeepestChainThatTheAnsiCallsReach) {
  // Wine's ANSI registry calls take whole key paths of at most 260 bytes; a chain of
  // one-letter names reaches that at depth 122 below the settings root.
  constexpr std::size_t kLongestPath = 260;
  std::string path = kRoot;
  while (path.size() + 2 <= kLongestPath) {
    path += "\\k";
  }
  registry().AddString(path, "Deepest", "here");
  ASSERT_TRUE(registry().KeyExists(path));
  Wipe();
  EXPECT_FALSE(registry().KeyExists(kRoot));
}

TEST_P(SettingsRootWipe, ARootThatRefusesARightOfTheDeletionIsReportedAndLeftWhole) {
  // Each right that a deletion needs, denied on the settings root itself: the open of the key
  // the wipe names is refused, which is no "nothing to delete".
  for (const AccessMask needed : {kDelete, kKeyEnumerateSubKeys, kKeyQueryValue}) {
    SCOPED_TRACE(testing::Message() << "denied 0x" << std::hex << needed);
    registry().AddString(kRoot + "\\Viewer", "Left", "10");
    registry().AddString(kRoot, "InstallDir", "C:\\Tandrel");
    const auto before = registry().Snapshot(kRoot);
    registry().DenyRights(kRoot, needed);

    EXPECT_EQ(Raised([&] { Wipe(); }), Fresh(kErrorAccessDenied, L"RegOpenKeyEx failure"));

    registry().DenyRights(kRoot, 0);
    EXPECT_EQ(registry().Snapshot(kRoot), before);
    registry().RemoveTree(kRoot);
  }
  // A right that the deletion does without: the root is opened with the others and wiped.
  for (const AccessMask spare : {kKeySetValue, kWriteDac}) {
    SCOPED_TRACE(testing::Message() << "denied 0x" << std::hex << spare);
    registry().AddString(kRoot + "\\Viewer", "Left", "10");
    registry().DenyRights(kRoot, spare);
    Wipe();
    EXPECT_FALSE(registry().KeyExists(kRoot));
  }
}

TEST_P(SettingsRootWipe, AHalfMadeLinkAsTheRootIsRemovedAndWhatItWouldNameStays) {
  struct Case {
    const char* label = "";
    std::optional<std::string> linkValue;
  };
  const Case cases[] = {{"never written", std::nullopt},
                        {"empty", std::string()},
                        {"garbage", std::string("\x01\x02\x03")}};
  registry().AddString("Software\\TandrelX\\Inner", "Keep", "yes");
  const auto target = registry().Snapshot("Software\\TandrelX");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    registry().AddBrokenLink(kRoot, c.linkValue);
    ASSERT_TRUE(registry().KeyExists(kRoot));
    Wipe();
    EXPECT_FALSE(registry().KeyExists(kRoot));
    EXPECT_EQ(registry().Snapshot("Software\\TandrelX"), target);
  }
}

// The length limit of whole key paths is the ANSI calls' own, so only the real registry has it.
class SettingsRootWipeReal : public SettingsRootWipe {};

TEST_P(SettingsRootWipeReal, ReportsAChainBeyondTheReachOfTheAnsiCallsAndTouchesNothingElse) {
  std::string path = kRoot;
  while (path.size() <= 260) {
    path += "\\k";
  }
  registry().AddString(path, "TooDeep", "here");
  registry().AddString("Software\\TandrelX", "Keep", "yes");
  const auto sibling = registry().Snapshot("Software\\TandrelX");
  // The deepest key cannot be opened, so it counts as nothing to delete, and its parent,
  // which still holds it, cannot be deleted.
  EXPECT_EQ(Raised([&] { Wipe(); }), Fresh(kErrorAccessDenied, L"RegDeleteKey failure"));
  EXPECT_EQ(registry().Snapshot("Software\\TandrelX"), sibling);
  EXPECT_TRUE(registry().KeyExists(kRoot));
}

INSTANTIATE_TEST_SUITE_P(Stores, SettingsRootWipe, ::testing::ValuesIn(AllStores()), StoreName);
#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Real, SettingsRootWipeReal, ::testing::Values(StoreKind::Windows),
                         StoreName);
#else
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SettingsRootWipeReal);
#endif

}  // namespace
}  // namespace tdx::test
