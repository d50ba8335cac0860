#pragma once
// Helpers of the stress tests: the ANSI path limit. The settings root, trees, handle counts
// and set-up on either store come from support/TestRegistry.h.

#include <cstddef>
#include <string>

namespace tdx::test {

#ifdef _WIN32
// The longest key path, in bytes, that the ANSI entry points accept under HKEY_CURRENT_USER.
std::size_t AnsiPathLimit();
#endif

}  // namespace tdx::test
