// Saves a setting and reads it back, as a tool of the family would; on Windows it links every
// library target too, so that the import check sees what each of them brings in.

#include <iostream>
#include <string>

#include "registry/LibRegistryTDX.h"
#include "registry/LibRegistryTDXShared.h"
#include "text/AnsiText.h"

#ifdef _WIN32
#include "cleanup/modCleanProgramfiles.h"
#include "file/LibFile.h"
#include "ui/LibIcon.h"
#endif

int main() {
  tdx::reg::SaveProductSetting(L"Last File", L"report.tdx", L"Viewer");
  tdx::reg::SaveSharedSetting(L"Data Folder", L"D:\\Tandrel", L"");
  const std::wstring file = tdx::reg::GetProductSetting(L"Last File", L"Viewer", L"none");
  const std::wstring data = tdx::reg::GetSharedSetting(L"Data Folder", L"", L"none");
#ifdef _WIN32
  // The icon and the cleanup offer need a window and a user, so they are only linked.
  void (*volatile setIcon)(HWND, bool) = &tdx::ui::SetAppIcon;
  bool (*volatile offerCleanup)(HWND) = &tdx::cleanup::OfferProgramFilesCleanup;
  static_cast<void>(setIcon);
  static_cast<void>(offerCleanup);
  if (tdx::file::GetShellFolderPath(tdx::file::kCsidlProgramFiles, true).empty()) {
    return 1;
  }
#endif
  std::cout << tdx::ToAnsi(file) << '|' << tdx::ToAnsi(data) << '\n';
  return file == L"report.tdx" && data == L"D:\\Tandrel" ? 0 : 1;
}
