// The wipe of the real settings root, HKEY_CURRENT_USER\Software\Tandrel, as the program makes
// it. Each test binary has a registry of its own, so the real key can be used.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "registry/LibRegistry.h"
#include "registry/SystemRegistry.h"
#include "support/RegistryFixture.h"
#include "support/TestHandles.h"

#ifdef _WIN32
#include <windows.h>

#include "support/Wow64.h"
#endif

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

TEST_P(SettingsRootWipe, ASoftwareKeyThatRefusesDeleteStillGivesTheRootUp) {
  // Deleting Software\Tandrel takes no right of Software's handle, so its DACL denying DELETE
  // (or every right but KEY_QUERY_VALUE, the one its second open asks for) leaves no empty
  // Tandrel behind.
  for (const AccessMask denied : {kDelete, kKeyAllAccess & ~kKeyQueryValue}) {
    SCOPED_TRACE(testing::Message() << "denied 0x" << std::hex << denied);
    registry().AddString(kRoot + "\\Viewer\\Recent", "File1", "a.tdx");
    registry().AddString(kRoot, "InstallDir", "C:\\Tandrel");
    const auto tools = registry().Snapshot("Software\\Tandrel Tools");
    registry().DenyRights("Software", denied);
    const std::optional<RaisedError> raised = Caught([&] { Wipe(); });
    registry().DenyRights("Software", 0);
    EXPECT_EQ(raised, std::nullopt);
    EXPECT_FALSE(registry().KeyExists(kRoot));
    EXPECT_EQ(registry().Snapshot("Software\\Tandrel Tools"), tools);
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

#ifdef _WIN32
// HKEY_CURRENT_USER\Software is one key for 32-bit and 64-bit programs (WoW64 redirects
// HKEY_LOCAL_MACHINE\Software, not it): what a 64-bit program of the family saved under the
// settings root, this 32-bit wipe removes.
TEST(SettingsRootViews, TheWipeRemovesTheRootAsBoth32And64BitProgramsSeeIt) {
  struct View {
    const char* name;
    REGSAM flag;
  };
  const View views[] = {{"64-bit", KEY_WOW64_64KEY}, {"32-bit", KEY_WOW64_32KEY}};
  const auto opens = [](HKEY root, const std::string& path, REGSAM view) {
    HKEY key = nullptr;
    const LONG status = ::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | view, &key);
    const UniqueHkey opened(status == ERROR_SUCCESS ? key : nullptr);
    return status;
  };
  for (const View& view : views) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, (kRoot + "\\Saved " + view.name).c_str(), 0,
                                nullptr, 0, KEY_WRITE | view.flag, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const UniqueHkey made(key);
  }
  for (const View& view : views) {
    for (const View& saved : views) {
      EXPECT_EQ(opens(HKEY_CURRENT_USER, kRoot + "\\Saved " + saved.name, view.flag), ERROR_SUCCESS)
          << "saved in the " << saved.name << " view, opened in the " << view.name << " view";
    }
  }
  if (RunsUnderWow64()) {
    // The views are real in this prefix: a machine key of this process is not in the 64-bit one.
    const std::string machine = "Software\\TDXTests\\Wow64View";
    {
      HKEY key = nullptr;
      ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, machine.c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                ERROR_SUCCESS);
      const UniqueHkey made(key);
    }
    EXPECT_EQ(opens(HKEY_LOCAL_MACHINE, machine, KEY_WOW64_64KEY), ERROR_FILE_NOT_FOUND);
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, machine.c_str());
  }

  DeleteKeyTree(SystemRegistry(), kHkeyCurrentUser, L"Software", L"Tandrel");

  for (const View& view : views) {
    EXPECT_EQ(opens(HKEY_CURRENT_USER, kRoot, view.flag), ERROR_FILE_NOT_FOUND) << view.name;
  }
}
#endif

}  // namespace
}  // namespace tdx::test
