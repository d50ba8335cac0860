#include "AppMessages.h"

#include <new>

#include "identity/AppIdentity.h"
#include "text/AnsiText.h"
#include "text/DecimalText.h"

namespace tdx::app {
namespace {

// A box that allocates nothing, for when memory or the program itself has failed.
void ShowAnsi(HWND owner, const char* text) noexcept {
  ::MessageBoxA(owner, text, App().titleAnsi, MB_OK);
}

}  // namespace

std::wstring FormatErrorMessage(const RaisedError& error) {
  return L"Error(" + DecimalText(error.Number) + L") in " + error.Source + L": " +
         error.Description;
}

void ShowMessage(HWND owner, const std::wstring& text) {
  const std::string ansiText = ToAnsi(text);
  ::MessageBoxA(owner, ansiText.c_str(), App().titleAnsi, MB_OK);
}

void ShowFailure(HWND owner, const std::exception_ptr& failure) noexcept {
  // std::rethrow_exception requires a non-null pointer.
  if (!failure) {
    ShowAnsi(owner, kUnexpectedErrorMessage);
    return;
  }
  try {
    // Building the message can itself throw, and sibling handlers do not catch what a handler
    // throws; the outer try does, before it reaches noexcept and terminates the program.
    try {
      std::rethrow_exception(failure);
    } catch (const RaisedError& error) {
      ShowMessage(owner, FormatErrorMessage(error));
    }
  } catch (const std::bad_alloc&) {
    ShowAnsi(owner, kOutOfMemoryMessage);
  } catch (...) {
    ShowAnsi(owner, kUnexpectedErrorMessage);
  }
}

}  // namespace tdx::app
