#pragma once
// How the family's tools show a message and a failure: a modal box titled with the running
// program's title (App().title), an OK button only and no icon, and the exit code that tells the
// program's caller what the box reported.

#include <windows.h>

#include <cstdint>
#include <exception>
#include <string>

namespace tdx::ui {

// The error of an allocation that failed, in the form of every other error: "Error(7) in "
// the title ": Out of memory". Shown without converting or allocating, which could fail the
// same way.
inline constexpr std::int32_t kOutOfMemoryNumber = 7;
inline constexpr const char* kOutOfMemoryDescription = "Out of memory";
// Any other exception: a fault of the program itself, with no cause that the user could act on.
inline constexpr const char* kUnexpectedErrorMessage = "An unexpected error stopped the program.";

// Exit codes of a failure. A failed system call ends the program with its own status; these
// are for the rest. 7 is the family's number for want of memory, which Windows reads as
// ERROR_ARENA_TRASHED: the exit code is Windows' own ERROR_NOT_ENOUGH_MEMORY.
inline constexpr int kOutOfMemoryExitCode = ERROR_NOT_ENOUGH_MEMORY;
inline constexpr int kFailureExitCode = 1;

// A modal box with the program's title, an OK button only and no icon. Its result is unused.
void ShowMessage(HWND owner, const std::wstring& text);

// The one place where a failure meets the user: shows the box for failure, by default the
// exception in flight (call it inside a handler then). A RaisedError shows FormatErrorMessage, a
// failed allocation the out-of-memory text, anything else (no failure at all included)
// kUnexpectedErrorMessage. When a RaisedError's message cannot be built for want of memory, the
// out-of-memory box stands in for it. Returns the exit code for what the box reported: a
// RaisedError's Number where it is a Windows status (positive, and not one of the library's own
// numbers such as the Overflow of a key with too many subkeys), kOutOfMemoryExitCode for want of
// memory, kFailureExitCode otherwise.
int ShowFailure(HWND owner, const std::exception_ptr& failure = std::current_exception()) noexcept;

// The exit code that ShowFailure returns for a RaisedError.
int ExitCodeFor(std::int32_t number, const std::wstring& description) noexcept;

}  // namespace tdx::ui
