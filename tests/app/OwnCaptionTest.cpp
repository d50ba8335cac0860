// Built into a small program with a known file version: the program's own reading code must
// find that version in its own file and title the window with it.

#include <gtest/gtest.h>

#include <string>

#include "AppVersion.h"

namespace tdx::app {
namespace {

TEST(OwnCaption, IsReadFromTheProgramsFileVersion) {
  const auto version = ReadOwnFileVersion();
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(ReadCaption(), std::wstring(L"Tandrel Registry Wiper v") + TDX_EXPECTED_VERSION);
}

}  // namespace
}  // namespace tdx::app
