// Loads each DLL named on its command line with the system's default search, as a program that
// does not restrict it would: beside the planted copies it must load them, or the planting test
// would show nothing. Exits with 0 when every one was loaded.

#include <windows.h>

int main(int argc, char** argv) {
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    if (::LoadLibraryA(argv[i]) == nullptr) {
      ++failed;
    }
  }
  return failed;
}
