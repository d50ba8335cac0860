#pragma once
// The texts the user sees, and the one message built from a failed wipe.

#include <windows.h>

#include <exception>
#include <string>

#include "error/RaisedError.h"

namespace tdx::app {

inline constexpr const wchar_t* kWarningText =
    L"Warning.  You are about to wipe out all Tandrel registry settings.  Are you sure you want "
    L"to proceed?";
inline constexpr const wchar_t* kWipedMessage =
    L"The Tandrel portion of the registry has been wiped.";
inline constexpr const wchar_t* kNotWipedMessage =
    L"The Tandrel portion of the registry has NOT been wiped.";

// The error of an allocation that failed, in the form of every other error. It is ANSI as it
// stands, so that showing it needs no conversion, which could fail the same way.
inline constexpr const char* kOutOfMemoryMessage = "Error(7) in TDXRegistryWipe: Out of memory";
// Any other exception: a fault of the program itself, with no cause that the user could act on.
// ANSI as it stands, like the out-of-memory text.
inline constexpr const char* kUnexpectedErrorMessage = "An unexpected error stopped the program.";

// "Error(" Number ") in " Source ": " Description, the Number in plain decimal.
std::wstring FormatErrorMessage(const RaisedError& error);

// A modal box with the application title, an OK button only and no icon. Its result is unused.
void ShowMessage(HWND owner, const std::wstring& text);

// The one place where a failure meets the user: shows the box for failure, by default the
// exception in flight (call it inside a handler then). A RaisedError shows its message, a failed
// allocation kOutOfMemoryMessage, anything else (no failure at all included)
// kUnexpectedErrorMessage. When a RaisedError's message cannot be built for want of memory, the
// out-of-memory box stands in for it.
void ShowFailure(HWND owner, const std::exception_ptr& failure = std::current_exception()) noexcept;

}  // namespace tdx::app
