// The stress tests' own entry point: with --churn the program is the second process of the
// concurrent wipe test; otherwise it runs the tests.

#include <gtest/gtest.h>

#include <cstring>
#include <exception>

namespace tdx::test {
int RunChurn(int argc, char** argv);
}

int main(int argc, char** argv) {
#ifdef _WIN32
  if (argc > 1 && std::strcmp(argv[1], "--churn") == 0) {
    return tdx::test::RunChurn(argc, argv);
  }
#endif
  // The C++ run-time makes handles of its own at a process's first exception (two under Wine).
  // One thrown here keeps them out of the handle counts of the tests, whichever runs first.
  try {
    throw std::exception();
  } catch (const std::exception&) {
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
