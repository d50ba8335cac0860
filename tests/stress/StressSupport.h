#pragma once
// Helpers of the stress tests: the settings root and the ANSI path limit. Trees, handle counts
// and set-up on either store come from support/TestRegistry.h.

#include <cstddef>
#include <string>

namespace tdx::test {

// The product's settings root, where the stress trees are built (every test run has a registry
// of its own).
inline constexpr const char* kTandrel = "Software\\Tandrel";

#ifdef _WIN32
// The longest key path, in bytes, that the ANSI entry points accept under HKEY_CURRENT_USER.
std::size_t AnsiPathLimit();
#endif

}  // namespace tdx::test
