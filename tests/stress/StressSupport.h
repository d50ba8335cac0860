#pragma once
// Helpers of the stress tests: fast tree building on the real registry and a count of the
// process's handles that also works under Wine.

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

// Builds a tree of `keys` keys at path (the key at path included), ten children to a key, level
// by level, each with one string value; every key is created under its parent's open handle.
void BuildBushyTree(const std::string& path, long keys);

// The longest key path, in bytes, that the ANSI entry points accept under HKEY_CURRENT_USER.
std::size_t AnsiPathLimit();
#endif

}  // namespace tdx::test
