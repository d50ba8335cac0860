#include "ui/LibMessage.h"

#include <array>
#include <cstddef>
#include <new>

#include "error/RaisedError.h"
#include "identity/AppIdentity.h"
#include "registry/LibRegistry.h"
#include "text/AnsiText.h"

namespace tdx::ui {
namespace {

// A box that allocates nothing, for when memory or the program itself has failed.
void ShowAnsi(HWND owner, const char* text) noexcept {
  ::MessageBoxA(owner, text, App().titleAnsi, MB_OK);
}

// The out-of-memory text, put together in place: a title too long for the buffer is cut.
void ShowOutOfMemory(HWND owner) noexcept {
  std::array<char, 256> text{};
  std::size_t length = 0;
  for (const char* part : {"Error(7) in ", App().titleAnsi, ": ", kOutOfMemoryDescription}) {
    for (; *part != '\0' && length + 1 < text.size(); ++part) {
      text[length++] = *part;
    }
  }
  static_assert(kOutOfMemoryNumber == 7, "the text above spells the number");
  ShowAnsi(owner, text.data());
}

}  // namespace

void ShowMessage(HWND owner, const std::wstring& text) {
  const std::string ansiText = ToAnsi(text);
  ::MessageBoxA(owner, ansiText.c_str(), App().titleAnsi, MB_OK);
}

int ExitCodeFor(std::int32_t number, const std::wstring& description) noexcept {
  // The Overflow's 6 is no status of a system call: Windows would read it as ERROR_INVALID_HANDLE.
  if (number <= 0 || (number == reg::kOverflowNumber && description == reg::kOverflowDescription)) {
    return kFailureExitCode;
  }
  return number;
}

int ShowFailure(HWND owner, const std::exception_ptr& failure) noexcept {
  if (!failure) {
    ShowAnsi(owner, kUnexpectedErrorMessage);
    return kFailureExitCode;
  }
  try {
    try {
      std::rethrow_exception(failure);
    } catch (const RaisedError& error) {
      ShowMessage(owner, FormatErrorMessage(error));
      return ExitCodeFor(error.Number, error.Description);
    }
  } catch (const std::bad_alloc&) {
    ShowOutOfMemory(owner);
    return kOutOfMemoryExitCode;
  } catch (...) {
    ShowAnsi(owner, kUnexpectedErrorMessage);
    return kFailureExitCode;
  }
}

}  // namespace tdx::ui
