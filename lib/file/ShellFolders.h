#pragma once
// The shell folders that the family's tools look up, by their CSIDL numbers. Kept free of system
// headers so that callers' logic can be built and tested anywhere.

namespace tdx::file {

inline constexpr int kCsidlProgramFiles = 38;  // CSIDL_PROGRAM_FILES

}  // namespace tdx::file
