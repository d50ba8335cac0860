#pragma once
// The caption's version, read from the program file's own version resource. The resource holds
// major.minor.0.revision; the caption shows major.minor.revision.

#include <windows.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace tdx::app {

// kAppName " v" major "." minor "." revision, each in plain decimal.
std::wstring FormatCaption(const VS_FIXEDFILEINFO& version);

// The fixed file info at the head of a version resource (a VS_VERSIONINFO block, as the
// resource section stores it); nothing when the block is cut short, misnamed or unsigned.
std::optional<VS_FIXEDFILEINFO> ParseFixedFileInfo(std::span<const std::byte> block);

// The fixed file version of the running program's own file, if it carries one. Read from the
// loaded image with kernel32 alone, so the program imports no version DLL that a planted copy
// beside it could replace.
std::optional<VS_FIXEDFILEINFO> ReadOwnFileVersion();

// The versioned caption; kAppName alone when the program file has no version resource.
std::wstring ReadCaption();

}  // namespace tdx::app
