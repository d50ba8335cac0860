// The registry functions that TDXRegistryWipe.exe imports, read from its import table: the eight
// ANSI calls of advapi32 and NtDeleteKey of ntdll, which removes a link as itself, and no other
// function of the registry by any DLL. That it resolves none of them at run time either is shown
// by the logged build (app_registry_calls_e2e_tests), which records every GetProcAddress.

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ImportTable.h"
#include "support/TestHandles.h"

namespace {

using Functions = std::set<std::string>;

// The program's imports, by DLL.
std::vector<std::pair<std::string, std::string>> ProgramImports() {
  const tdx::UniqueModule image(
      ::LoadLibraryExA(TDX_APP_PATH, nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!image) {
    ADD_FAILURE() << "cannot map " << TDX_APP_PATH << ": " << ::GetLastError();
    return {};
  }
  return tdx::test::ImportedFunctions(image.get());
}

Functions From(const std::string& dll) {
  Functions functions;
  for (const auto& [from, name] : ProgramImports()) {
    if (from == dll) {
      functions.insert(name);
    }
  }
  return functions;
}

// A function of the registry by its name: advapi32's and kernel32's Reg... (kernel32 forwards
// them on Windows 7 and later), and ntdll's Nt... and Zw... key calls.
bool IsRegistryFunction(const std::string& dll, const std::string& name) {
  if (name.rfind("Reg", 0) == 0) {
    return dll == "advapi32.dll" || dll == "kernel32.dll" || dll == "kernelbase.dll";
  }
  return dll == "ntdll.dll" && (name.rfind("Nt", 0) == 0 || name.rfind("Zw", 0) == 0) &&
         name.find("Key") != std::string::npos;
}

TEST(ProgramImports, AdvapiGivesExactlyTheEightRegistryCalls) {
  EXPECT_EQ(From("advapi32.dll"),
            (Functions{"RegCloseKey", "RegCreateKeyExA", "RegDeleteKeyA", "RegEnumKeyExA",
                       "RegOpenKeyExA", "RegQueryInfoKeyA", "RegQueryValueExA", "RegSetValueExA"}));
}

TEST(ProgramImports, TheRegistryFunctionsAreTheEightAndNtDeleteKey) {
  Functions registry;
  for (const auto& [dll, name] : ProgramImports()) {
    if (IsRegistryFunction(dll, name) || name.front() == '#') {
      registry.insert(std::string(dll).append("!").append(name));
    }
  }
  EXPECT_EQ(registry, (Functions{"advapi32.dll!RegCloseKey", "advapi32.dll!RegCreateKeyExA",
                                 "advapi32.dll!RegDeleteKeyA", "advapi32.dll!RegEnumKeyExA",
                                 "advapi32.dll!RegOpenKeyExA", "advapi32.dll!RegQueryInfoKeyA",
                                 "advapi32.dll!RegQueryValueExA", "advapi32.dll!RegSetValueExA",
                                 "ntdll.dll!NtDeleteKey"}))
      << "an import by ordinal is listed too, as #N: its name cannot be checked";
}

TEST(ProgramImports, NothingIsImportedLate) {
  // A delay-loaded DLL would be resolved at run time, out of the import table's sight:
  // ImportedDlls names the DLLs of both tables, so any beyond the import table's are late.
  const tdx::UniqueModule image(
      ::LoadLibraryExA(TDX_APP_PATH, nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  ASSERT_TRUE(image);
  std::set<std::string> direct;
  for (const auto& [dll, name] : tdx::test::ImportedFunctions(image.get())) {
    direct.insert(dll);
  }
  const std::vector<std::string> all = tdx::test::ImportedDlls(image.get());
  EXPECT_EQ(all.size(), direct.size())
      << all.size() << " import entries, " << direct.size() << " DLLs in the import table";
}

}  // namespace
