// The program's terminate handler. libstdc++'s default one names the uncaught exception on
// stderr, which a GUI program does not have, and brings the demangler and printf with it (about
// 60 KB). An exception never leaves the program's own handlers, so ending at once is all that
// terminate has to do.

#include <cstdlib>

namespace __gnu_cxx {

// Replaces libstdc++'s definition at link time; std::terminate calls it.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
[[noreturn]] void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
