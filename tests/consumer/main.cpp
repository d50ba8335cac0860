// Saves a setting and reads it back, as a tool of the family would.

#include <iostream>
#include <string>

#include "registry/LibRegistryTDX.h"
#include "registry/LibRegistryTDXShared.h"
#include "text/AnsiText.h"

int main() {
  tdx::reg::SaveProductSetting(L"Last File", L"report.tdx", L"Viewer");
  tdx::reg::SaveSharedSetting(L"Data Folder", L"D:\\Tandrel", L"");
  const std::wstring file = tdx::reg::GetProductSetting(L"Last File", L"Viewer", L"none");
  const std::wstring data = tdx::reg::GetSharedSetting(L"Data Folder", L"", L"none");
  std::cout << tdx::ToAnsi(file) << '|' << tdx::ToAnsi(data) << '\n';
  return file == L"report.tdx" && data == L"D:\\Tandrel" ? 0 : 1;
}
