#pragma once
// Steps on the host's own file system under Wine, for what the Windows calls cannot make there:
// symbolic links (Wine 8's CreateSymbolicLinkW makes nothing). Wine starts a Unix program that a
// Windows path names, but gives no handle to wait on, so each command ends by making a marker
// file that the caller waits for.

#include <string>

namespace tdx::test {

// The Unix path that Wine maps a Windows path to; the last component need not exist.
std::string HostPath(const std::wstring& path);
// Runs a POSIX shell script on the host, waits until it has ended and gives its exit status;
// throws when it does not end within 20 s. The script holds neither '"' nor '\'.
int RunOnHost(const std::string& script);
// A host symbolic link at link (a Windows path) with target as its text, relative or absolute;
// throws when it cannot be made.
void MakeHostLink(const std::wstring& link, const std::string& target);
// Whether the host holds a symbolic link at that Windows path, whatever it points at.
bool IsHostLink(const std::wstring& path);
// Removes path with everything beneath it, never following a link; nothing if it is absent.
void RemoveOnHost(const std::wstring& path);
// text in single quotes for the shell; throws when it holds a single quote.
std::string ShellQuoted(const std::string& text);

}  // namespace tdx::test
