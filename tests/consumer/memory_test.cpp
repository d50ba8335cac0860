// A tool's own test over the in-memory key store of the package's memory_store component: the
// setting it saves there is read back from there, and the process's own store never sees it.

#include <iostream>
#include <string>

#include "memory_store/MemoryKeyStore.h"
#include "registry/LibRegistryTDX.h"
#include "text/AnsiText.h"

int main() {
  tdx::reg::MemoryKeyStore store;
  tdx::reg::SaveProductSetting(store, L"Last File", L"report.tdx", L"Viewer");
  const std::wstring inStore = tdx::reg::GetProductSetting(store, L"Last File", L"Viewer", L"none");
  const std::wstring inSystem = tdx::reg::GetProductSetting(L"Last File", L"Viewer", L"none");
  std::cout << tdx::ToAnsi(inStore) << '|' << tdx::ToAnsi(inSystem) << '\n';
  return inStore == L"report.tdx" && inSystem == L"none" ? 0 : 1;
}
