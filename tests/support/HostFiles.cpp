#include "support/HostFiles.h"

#include <windows.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/TestHandles.h"
#include "text/AnsiText.h"

namespace tdx::test {
namespace {

using WineUnixFileName = char*(CDECL*)(LPCWSTR);

// The result ends in a backslash, as GetTempPathW gives it, so a file name can be appended
// directly.
std::wstring TempFolder() {
  wchar_t temp[MAX_PATH] = {};
  if (::GetTempPathW(MAX_PATH, temp) == 0) {
    throw std::runtime_error("no temp folder");
  }
  return temp;
}

}  // namespace

std::string HostPath(const std::wstring& path) {
  const FARPROC found =
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
  if (found == nullptr) {
    throw std::runtime_error("not running under Wine");
  }
  const auto toUnix = reinterpret_cast<WineUnixFileName>(reinterpret_cast<void (*)()>(found));
  char* unix = toUnix(path.c_str());
  if (unix == nullptr) {
    throw std::runtime_error("no host path for " + ToAnsi(path));
  }
  // Copied before the buffer goes back to the process heap.
  std::string result(unix);
  ::HeapFree(::GetProcessHeap(), 0, unix);
  return result;
}

// Within single quotes the shell expands nothing, so a b$c becomes 'a b$c' and stays one word;
// only a single quote could end it early.
std::string ShellQuoted(const std::string& text) {
  if (text.find('\'') != std::string::npos) {
    throw std::invalid_argument("no quote can be quoted: " + text);
  }
  return "'" + text + "'";
}

// The script sits inside a double-quoted command-line argument, which a double quote would end and
// a backslash could alter. Its parentheses make a subshell, so a script of "exit 3" still reaches
// the echo and 3 is returned.
int RunOnHost(const std::string& script) {
  if (script.find_first_of("\"\\") != std::string::npos) {
    throw std::invalid_argument("a host script holds no '\"' or '\\': " + script);
  }
  static int serial = 0;
  // Process id and serial keep concurrent test processes and successive calls from reading each
  // other's marker.
  const std::wstring marker = TempFolder() + L"tdx-host-" +
                              std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++serial);
  const std::string hostMarker = ShellQuoted(HostPath(marker));
  // Written under another name and then renamed, so that the marker appears whole.
  std::wstring command = FromAnsi("sh -c \"(" + script + "); echo $? > " + hostMarker +
                                  ".part && mv " + hostMarker + ".part " + hostMarker + "\"");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (::CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process) == 0) {
    throw std::runtime_error("cannot start the host shell for: " + script);
  }
  // Wine hands back no handle to wait on for a Unix process (null ones); any it gives are closed.
  const UniqueKernelHandle processHandle(process.hProcess);
  const UniqueKernelHandle threadHandle(process.hThread);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (::GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("the host script did not end: " + script);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Stays -1 if the marker cannot be opened.
  int status = -1;
  std::ifstream(ToAnsi(marker)) >> status;
  ::DeleteFileW(marker.c_str());
  return status;
}

// The target goes into the link as given, so it must already be a host path; it need not exist.
void MakeHostLink(const std::wstring& link, const std::string& target) {
  if (RunOnHost("ln -s " + ShellQuoted(target) + " " + ShellQuoted(HostPath(link))) != 0) {
    throw std::runtime_error("cannot make the host link " + ToAnsi(link));
  }
}

bool IsHostLink(const std::wstring& path) {
  return RunOnHost("test -L " + ShellQuoted(HostPath(path))) == 0;
}

// With -f a path that is already absent counts as success, and a link is removed without touching
// its target.
void RemoveOnHost(const std::wstring& path) {
  if (RunOnHost("rm -rf " + ShellQuoted(HostPath(path))) != 0) {
    throw std::runtime_error("cannot remove " + ToAnsi(path));
  }
}

}  // namespace tdx::test
