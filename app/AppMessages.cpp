#include "AppMessages.h"

#include "text/AnsiText.h"

namespace tdx::app {

std::wstring FormatErrorMessage(const RaisedError& error) {
  return L"Error(" + std::to_wstring(error.Number) + L") in " + error.Source + L": " +
         error.Description;
}

void ShowMessage(HWND owner, const std::wstring& text) {
  const std::string ansiText = ToAnsi(text);
  const std::string ansiTitle = ToAnsi(kAppTitle);
  ::MessageBoxA(owner, ansiText.c_str(), ansiTitle.c_str(), MB_OK);
}

}  // namespace tdx::app
