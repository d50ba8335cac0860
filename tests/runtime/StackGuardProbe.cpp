// A program built as the family's programs are, for the stack protector's tests:
//   stack_guard_probe          prints its canary in hex
//   stack_guard_probe smash    overruns a buffer on its stack: the check must end the process
//                              before "returned" is printed

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" std::uintptr_t __stack_chk_guard;  // NOLINT(bugprone-reserved-identifier)

namespace {

// Fills a 16-byte buffer with count bytes; more than 16 overrun it, canary and all.
__attribute__((noinline)) void Fill(std::size_t count) {
  char buffer[16];
  std::memset(buffer, 'x', count);
  std::fwrite(buffer, 1, sizeof buffer, stdout);
  std::fputc('\n', stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "smash") == 0) {
    // A length the compiler cannot see: 80 bytes.
    Fill(std::strlen(argv[1]) * 16);
    std::puts("returned");
    return 0;
  }
  std::printf("%08lx\n", static_cast<unsigned long>(__stack_chk_guard));
  return 0;
}
