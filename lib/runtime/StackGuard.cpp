// The stack protector's canary and its failure routine, for every Windows program and DLL of the
// family. GCC's libssp would supply both, but it seeds the canary through CryptoAPI, which loads
// rsaenh.dll, crypt32.dll and bcrypt.dll at every start: DLLs that are not KnownDLLs, so copies
// lying beside the program could be loaded in their place, and their start costs time. Defined
// here, the linker takes these and libssp is never linked. This file itself is built without the
// protector: the seed changes the canary, and the failure routine must not check it.

#include <windows.h>

#include <cstdint>

namespace {

// A 64-bit mix (the finaliser of SplitMix64), so that every bit of each source reaches every bit
// of the canary.
std::uint64_t Mix(std::uint64_t state, std::uint64_t value) noexcept {
  std::uint64_t z = state ^ value;
  z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31U);
}

std::uint64_t Bits(const void* address) noexcept {
  return reinterpret_cast<std::uintptr_t>(address);
}

std::uint64_t Bits(LARGE_INTEGER value) noexcept {
  return static_cast<std::uint64_t>(value.QuadPart);
}

std::uint64_t Bits(FILETIME value) noexcept {
  return (std::uint64_t{value.dwHighDateTime} << 32U) | value.dwLowDateTime;
}

}  // namespace

extern "C" {

// The names GCC's generated code refers to.
// NOLINTBEGIN(bugprone-reserved-identifier)
std::uintptr_t __stack_chk_guard = 0;

// A check found the canary overwritten: the stack can no longer be trusted, so the process ends at
// once, with no handler, unwinding or message in between, as the system's own compilers end it.
[[noreturn]] void __stack_chk_fail() noexcept {
  if (::IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE) != FALSE) {
    // __fastfail(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE): Windows 8 and later end the process
    // in the kernel.
    asm volatile("int $0x29" : : "c"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE) : "memory");
  }
  ::TerminateProcess(::GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
  __builtin_trap();
}
// NOLINTEND(bugprone-reserved-identifier)

}  // extern "C"

namespace {

// Seeds the canary from what differs between processes and between starts, as the system's own
// compilers seed theirs: the time, the process and thread, the tick and performance counters, and
// where ASLR put the stack, the heap, this image and kernel32. Only kernel32 calls, so that it is
// safe under the loader lock of a DLL too.
int SeedStackGuard() noexcept {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  LARGE_INTEGER counter{};
  ::QueryPerformanceCounter(&counter);
  const int onTheStack = 0;
  const std::uint64_t sources[] = {
      Bits(now),
      ::GetCurrentProcessId(),
      ::GetCurrentThreadId(),
      ::GetTickCount64(),
      Bits(counter),
      Bits(&onTheStack),
      Bits(::GetProcessHeap()),
      Bits(&__stack_chk_guard),
      Bits(::GetModuleHandleA("kernel32.dll")),
  };
  std::uint64_t state = 0;
  for (const std::uint64_t source : sources) {
    state = Mix(state, source);
  }
  auto guard = static_cast<std::uintptr_t>(state ^ (state >> 32U));
  // Zero is what an unseeded canary holds.
  __stack_chk_guard = guard != 0 ? guard : 0x2F6A1C3DU;
  return 0;
}

// Run by the C run-time's start-up (the .CRT$XI initialisers), in a program before any
// constructor and in a DLL before DllMain: before any function that checks the canary.
[[maybe_unused]] __attribute__((section(".CRT$XIB"),
                                used)) int (*g_seedStackGuard)() noexcept = &SeedStackGuard;

}  // namespace
