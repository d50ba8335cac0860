// The stress tests' own entry point: with --churn the program is the second process of the
// concurrent wipe test; otherwise it runs the tests.

#include <gtest/gtest.h>

#include <cstring>

namespace tdx::test {
int RunChurn(int argc, char** argv);
}

int main(int argc, char** argv) {
#ifdef _WIN32
  if (argc > 1 && std::strcmp(argv[1], "--churn") == 0) {
    return tdx::test::RunChurn(argc, argv);
  }
#endif
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
