// End-to-end runs of the real TDXRegistryWipe.exe with a settings root that resists the wipe:
// one whose DACL refuses the user a right, and a link whose target was never written.

#include <windows.h>

#include <sddl.h>
#include <winternl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "e2e/DirectRegistry.h"
#include "e2e/RealInput.h"
#include "e2e/WiperE2eFixture.h"

extern "C" NTSTATUS NTAPI NtDeleteKey(HANDLE key);

namespace {

using namespace tdx::e2e;

// Sets the settings root's DACL, with the root's own handle, as the user's tools might.
void SetRootDacl(const char* sddl) {
  HKEY key = nullptr;
  ASSERT_EQ(
      ::RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsRoot, REG_OPTION_OPEN_LINK, WRITE_DAC, &key),
      ERROR_SUCCESS);
  const Key owned(key);
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_TRUE(
      ::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd, nullptr));
  EXPECT_EQ(::RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd), ERROR_SUCCESS);
  ::LocalFree(sd);
}

class WiperRefusalTest : public WiperE2eFixture {
 protected:
  void TearDown() override {
    // Whatever a failed test left: all rights again, and a link removed as itself.
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsRoot, REG_OPTION_OPEN_LINK, WRITE_DAC, &key) ==
        ERROR_SUCCESS) {
      ::RegCloseKey(key);
      SetRootDacl("D:(A;;KA;;;WD)");
    }
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsRoot, REG_OPTION_OPEN_LINK, DELETE, &key) ==
        ERROR_SUCCESS) {
      ::NtDeleteKey(key);
      ::RegCloseKey(key);
    }
    WiperE2eFixture::TearDown();
  }

  // Presses Wipe and expects the one message it ends with.
  void Wipe(const std::string& message) {
    const Wiper& wiper = StartWiper();
    ASSERT_NE(wiper.wipe, nullptr);
    ClickCenter(wiper.wipe);
    ExpectOnlyMessageThenExit(message);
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
  const Snapshot before = Dump(kSettingsRoot);
  const Snapshot siblings = SiblingsSnapshot();
  char sddl[64];
  std::snprintf(sddl, sizeof sddl, "D:(D;;0x%lx;;;WD)(A;;KA;;;WD)", c.right);
  SetRootDacl(sddl);

  if (c.wiped) {
    Wipe(kWiped);
    EXPECT_FALSE(KeyExists(kSettingsRoot));
  } else {
    Wipe("Error(5) in TDXRegistryWipe: RegOpenKeyEx failure");
    SetRootDacl("D:(A;;KA;;;WD)");
    EXPECT_EQ(Dump(kSettingsRoot), before) << "the tree was touched";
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
  const Snapshot siblings = SiblingsSnapshot();
  HKEY link = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsRoot, 0, nullptr, REG_OPTION_CREATE_LINK,
                              KEY_ALL_ACCESS, nullptr, &link, nullptr),
            ERROR_SUCCESS);
  ::RegCloseKey(link);
  // Only opened as itself can it be seen: its name resolves to nothing.
  ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsRoot, 0, KEY_READ, &link),
            ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(
      ::RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsRoot, REG_OPTION_OPEN_LINK, KEY_READ, &link),
      ERROR_SUCCESS);
  ::RegCloseKey(link);

  Wipe(kWiped);

  EXPECT_EQ(
      ::RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsRoot, REG_OPTION_OPEN_LINK, KEY_READ, &link),
      ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SiblingsSnapshot(), siblings);
}

}  // namespace
