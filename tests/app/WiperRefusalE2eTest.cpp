// End-to-end runs of the real TDXRegistryWipe.exe with a settings root that resists the wipe:
// one whose DACL refuses the user a right, a link whose target was never written, and a key with
// more subkeys than the wipe counts.

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "support/TestHandles.h"
#include "support/e2e/RealInput.h"
#include "support/e2e/WiperE2eFixture.h"

namespace {

using namespace tdx::e2e;

// The fixture's clean-up gives a root made to refuse rights all of them back, and removes a
// link as itself.
class WiperRefusalTest : public WiperE2eFixture {
 protected:
  // Presses Wipe and expects the one message it ends with, and the program's exit code.
  void Wipe(const std::string& message, std::optional<DWORD> exitCode = std::nullopt) {
    const Wiper& wiper = StartWiper();
    ASSERT_NE(wiper.wipe, nullptr);
    ClickCenter(wiper.wipe);
    ExpectOnlyMessageThenExit(message, exitCode);
  }
};

struct DeniedRight {
  const char* name;
  DWORD right;
  bool wiped;  // the deletion does without the right
};

void PrintTo(const DeniedRight& c, std::ostream* os) { *os << c.name; }

class WiperDeniedRightTest : public WiperRefusalTest,
                             public ::testing::WithParamInterface<DeniedRight> {};

TEST_P(WiperDeniedRightTest, ReportsARootItCannotDeleteAndWipesOneItCan) {
  const DeniedRight& c = GetParam();
  SeedSiblings();
  SeedSettingsTree();
  const TreeSnapshot before = Registry().Snapshot(kSettingsRoot);
  const TreeSnapshot siblings = SiblingsSnapshot();
  // Set with the root's own handle, as the user's tools might.
  Registry().DenyRights(kSettingsRoot, c.right);

  if (c.wiped) {
    Wipe(kWiped);
    EXPECT_FALSE(Registry().KeyExists(kSettingsRoot));
  } else {
    Wipe("Error(5) in TDXRegistryWipe: RegOpenKeyEx failure");
    Registry().DenyRights(kSettingsRoot, 0);
    EXPECT_EQ(Registry().Snapshot(kSettingsRoot), before) << "the tree was touched";
  }
  EXPECT_EQ(SiblingsSnapshot(), siblings);
}

INSTANTIATE_TEST_SUITE_P(Rights, WiperDeniedRightTest,
                         ::testing::Values(DeniedRight{"Delete", DELETE, false},
                                           DeniedRight{"EnumerateSubKeys", KEY_ENUMERATE_SUB_KEYS,
                                                       false},
                                           DeniedRight{"QueryValue", KEY_QUERY_VALUE, false},
                                           DeniedRight{"SetValue", KEY_SET_VALUE, true},
                                           DeniedRight{"WriteDac", WRITE_DAC, true}),
                         [](const ::testing::TestParamInfo<DeniedRight>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(WiperRefusalTest, RemovesAHalfMadeLinkAsTheRootAndLeavesWhatItWouldHaveNamed) {
  // Software\TandrelX stands for the target that the writer never got to name.
  SeedSiblings();
  const TreeSnapshot siblings = SiblingsSnapshot();
  Registry().AddBrokenLink(kSettingsRoot, std::nullopt);
  // Only opened as itself can it be seen: its name resolves to nothing.
  HKEY link = nullptr;
  const LONG opened = ::RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsRoot.c_str(), 0, KEY_READ, &link);
  const tdx::UniqueHkey owned(opened == ERROR_SUCCESS ? link : nullptr);
  ASSERT_EQ(opened, ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(Registry().KeyExists(kSettingsRoot));

  Wipe(kWiped);

  EXPECT_FALSE(Registry().KeyExists(kSettingsRoot));
  EXPECT_EQ(SiblingsSnapshot(), siblings);
}

// A key with one subkey more than the wipe counts: the Overflow box, and the program ends with 1,
// since the Overflow's 6 is the library's own number and no status of Windows (to which 6 is
// ERROR_INVALID_HANDLE). What lies before the key at its level is gone, the key stays whole.
TEST_F(WiperRefusalTest, AKeyWithTooManySubkeysIsReportedAsOverflowAndEndsWith1) {
  constexpr long kSubkeys = 32768;
  const std::string big = kSettingsRoot + "\\Big";
  Registry().AddKey(kSettingsRoot + "\\A");  // listed before Big
  Registry().BuildBushyTree(big, kSubkeys + 1, kSubkeys);

  Wipe("Error(6) in TDXRegistryWipe: Overflow", 1);

  EXPECT_FALSE(Registry().KeyExists(kSettingsRoot + "\\A"));
  EXPECT_EQ(static_cast<long>(Registry().SubKeyNames(big).size()), kSubkeys);
}

}  // namespace
