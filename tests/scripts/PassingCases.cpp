// A GoogleTest program whose one case passes unless TDX_FAIL_CASE is set: its real console output
// for the Wine runner to read after a crash of Wine's own process.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(Run, PassesUnlessAskedToFail) { EXPECT_EQ(std::getenv("TDX_FAIL_CASE"), nullptr); }
