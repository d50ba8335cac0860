#pragma once
// Helpers of the stress tests: a count of the process's handles that also works under Wine, and
// the ANSI path limit. Trees on the real registry are built by support/RegistryTrees.h.

#include <cstdint>
#include <string>

namespace tdx::test {

// The product's settings root, where the stress trees are built (every test run has a registry
// of its own).
inline constexpr const char* kTandrel = "Software\\Tandrel";

#ifdef _WIN32
// Open handles of this process. GetProcessHandleCount answers 0 under Wine, so the system's
// handle table is counted instead when it does.
long ProcessHandleCount();

// The longest key path, in bytes, that the ANSI entry points accept under HKEY_CURRENT_USER.
std::size_t AnsiPathLimit();
#endif

}  // namespace tdx::test
