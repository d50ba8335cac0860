// A program that dies of an unhandled exception: under the test runner it must end at once with
// a failure, never wait for someone to answer a crash dialog.
#include <windows.h>

int main() {
  RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  return 0;
}
