#include <windows.h>

#include <climits>

#include "text/AnsiText.h"

namespace tdx {
namespace {

// The length of a text as the conversion calls take it, or nothing when it does not fit.
std::optional<int> CallLength(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) {
    return std::nullopt;
  }
  return static_cast<int>(size);
}

// flags and usedDefault as WideCharToMultiByte takes them; 0 from either call is a failure.
std::optional<std::string> Narrow(std::wstring_view text, DWORD flags, BOOL* usedDefault) {
  if (text.empty()) {
    return std::string();
  }
  const std::optional<int> length = CallLength(text.size());
  if (!length) {
    return std::nullopt;
  }
  const int needed =
      ::WideCharToMultiByte(CP_ACP, flags, text.data(), *length, nullptr, 0, nullptr, usedDefault);
  if (needed <= 0) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  if (::WideCharToMultiByte(CP_ACP, flags, text.data(), *length, bytes.data(), needed, nullptr,
                            usedDefault) != needed) {
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::wstring> Widen(std::string_view bytes, DWORD flags) {
  if (bytes.empty()) {
    return std::wstring();
  }
  const std::optional<int> length = CallLength(bytes.size());
  if (!length) {
    return std::nullopt;
  }
  const int needed = ::MultiByteToWideChar(CP_ACP, flags, bytes.data(), *length, nullptr, 0);
  if (needed <= 0) {
    return std::nullopt;
  }
  std::wstring text(static_cast<std::size_t>(needed), L'\0');
  if (::MultiByteToWideChar(CP_ACP, flags, bytes.data(), *length, text.data(), needed) != needed) {
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::optional<std::string> ToAnsiExact(std::wstring_view text) {
  // A system may run with UTF-8 as its ANSI code page. It carries every character, and the call
  // refuses it both the best-fit flag and the default-character flag: only a lone surrogate
  // cannot be carried there.
  if (::GetACP() == CP_UTF8) {
    return Narrow(text, WC_ERR_INVALID_CHARS, nullptr);
  }
  // Without best fits, every character that has no counterpart of its own becomes the default
  // character, and the flag says whether that happened.
  BOOL usedDefault = FALSE;
  std::optional<std::string> bytes = Narrow(text, WC_NO_BEST_FIT_CHARS, &usedDefault);
  if (usedDefault != FALSE) {
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::wstring> FromAnsiExact(std::string_view bytes) {
  return Widen(bytes, MB_ERR_INVALID_CHARS);
}

std::string ToAnsi(std::wstring_view text) { return Narrow(text, 0, nullptr).value_or(""); }

std::wstring FromAnsi(std::string_view bytes) { return Widen(bytes, 0).value_or(L""); }

}  // namespace tdx
