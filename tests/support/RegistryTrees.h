#pragma once
// Trees on the real registry for the stress tests and the benchmark, built with the system's own
// calls so that they do not depend on the routines under test. A failing call throws.

#include <windows.h>

#include <string>

namespace tdx::test {

// Throws std::runtime_error naming the call and its status unless status is ERROR_SUCCESS.
void Check(LONG status, const char* what);

// Creates name under parent, gives it one string value and returns it open.
HKEY CreateWithValue(HKEY parent, const char* name);

// Builds a tree of `keys` keys at path under HKEY_CURRENT_USER (the key at path included), ten
// children to a key named "k0" to "k9", level by level, each with one string value; every key is
// created under its parent's open handle.
void BuildBushyTree(const std::string& path, long keys);

}  // namespace tdx::test
