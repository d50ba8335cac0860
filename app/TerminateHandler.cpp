// The program's terminate handler: it ends the program at once. An exception never leaves the
// program's own handlers, so there is nothing to report; libstdc++'s default handler would name
// the exception on stderr, which a GUI program does not have, and link the demangler and printf
// for it.

#include <cstdlib>

namespace __gnu_cxx {

// Replaces libstdc++'s definition at link time; std::terminate calls it.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
[[noreturn]] void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
