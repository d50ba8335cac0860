#pragma once
// The one rule by which the settings modules compose a location; not part of the installed
// headers.

#include <string>

namespace tdx::reg::detail {

// base, then "\" and the section unless the section is empty; nothing else is added or removed.
// Only an empty section means the base itself: a blank or a backslash is a section too.
inline std::wstring AppendSection(std::wstring base, const std::wstring& section) {
  if (!section.empty()) {
    base += L'\\';
    base += section;
  }
  return base;
}

}  // namespace tdx::reg::detail
