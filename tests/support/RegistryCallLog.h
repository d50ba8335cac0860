#pragma once
// The registry calls that this program makes through its own import table, each written down as
// one row of text with the arguments it was given, then passed on to the system unchanged.
// Arguments are read on entry, before the system writes to any of them:
//   RegOpenKeyExA(HKCU, "Software\Tandrel", 8, 0xF003F, out) = 0
// A key that a logged call opened or created is named by its path under HKEY_CURRENT_USER in
// braces, {Software\Tandrel}; "&N" is the number an in-out pointer holds on entry; "out" and
// "null" say whether an output pointer is given; "blanks(N)" a buffer whose first N bytes are
// blanks; "buffer" any other buffer; after "=" stands the status that the call returned.

#include <functional>
#include <string>
#include <vector>

namespace tdx::test {

// Points this module's import slots of the eight ANSI registry calls and NtDeleteKey at the
// logging wrappers. Returns the names that the import table does not hold.
std::vector<std::string> LogRegistryImports();

// Points this module's import slot of GetProcAddress at a wrapper that writes a row for every
// name looked up, GetProcAddress(kernel32.dll, "SetDefaultDllDirectories") = found (or null;
// "#N" for an ordinal): what the module resolves at run time, beside what it imports. False
// when the import table does not hold GetProcAddress.
bool LogProcedureLookups();

// Every row goes to sink from now on, until it is set to an empty function. A key opened before
// the wrappers went in is named "?".
void SetRegistryCallSink(std::function<void(const std::string&)> sink);

}  // namespace tdx::test
