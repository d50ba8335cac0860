// The matching of long names against a wildcard name.

#include <cstddef>
#include <string_view>

#include "file/LibFile.h"

namespace tdx::file {
namespace {

bool SameCharacter(wchar_t a, wchar_t b) {
  return ::CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
}

// "*" and "?" over the whole name; on a mismatch after a "*", that "*" takes one more character.
bool GlobMatches(std::wstring_view pattern, std::wstring_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::wstring_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      starName = n;
    } else if (p < pattern.size() && (pattern[p] == L'?' || SameCharacter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') {
    ++p;
  }
  return p == pattern.size();
}

}  // namespace

bool NameMatches(std::wstring_view pattern, std::wstring_view name) {
  if (GlobMatches(pattern, name)) {
    return true;
  }
  // As the system's own listing has it: "a.*" matches "a", and "*.*" every name.
  return pattern.ends_with(L".*") && name.find(L'.') == std::wstring_view::npos &&
         GlobMatches(pattern.substr(0, pattern.size() - 2), name);
}

}  // namespace tdx::file
