// The registry calls of a settings write and read, as this process makes them through its import
// table on the real registry: every argument as it reaches the system, in order. The program's
// own wipe is logged the same way in app_registry_calls_e2e_tests.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "registry/LibRegistryTDX.h"
#include "support/RegistryCallLog.h"
#include "support/TestHandles.h"
#include "support/TestRegistry.h"

namespace tdx::test {
namespace {

using Rows = std::vector<std::string>;

// Each test starts and ends with the settings root removed, so a test that needs a missing key
// finds it missing and nothing it stored reaches the next one.
class RegistryCalls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(LogRegistryImports(), Rows{}); }
  void SetUp() override { registry_->RemoveTree(kSettingsRoot); }
  void TearDown() override {
    // The sink goes first, so the cleanup's own calls are not logged. If a body threw, Logged
    // never dropped its sink, which would still refer to a vector that is gone.
    SetRegistryCallSink({});
    registry_->RemoveTree(kSettingsRoot);
  }

  // The rows of the calls that body makes.
  template <typename Body>
  Rows Logged(Body&& body) {
    Rows rows;
    // The sink holds rows by reference, so it must be dropped before rows is returned.
    SetRegistryCallSink([&rows](const std::string& row) { rows.push_back(row); });
    body();
    SetRegistryCallSink({});
    return rows;
  }

  std::unique_ptr<TestRegistry> registry_ = MakeRegistry(StoreKind::Windows);
};

// The class that a key holds, read with the wide call.
std::optional<std::wstring> ClassOf(const wchar_t* path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const UniqueHkey owned(key);
  wchar_t keyClass[16] = {};
  // In, the size of the buffer in characters with the terminator; out, the length without it. A
  // class of 16 characters or more does not fit, and the result is then nullopt, as for a key that
  // cannot be opened.
  DWORD length = 16;
  if (::RegQueryInfoKeyW(key, keyClass, &length, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(keyClass, length);
}

TEST_F(RegistryCalls, WriteCreatesAMissingKeyWithClassZeroThenStoresTheTextAndItsTerminator) {
  // The create asks for no rights (0x0), so its handle could not store a value; it is closed and
  // the key opened again with 0x20006 (KEY_WRITE). The text has 10 characters and is stored as 11
  // bytes.
  const Rows rows = Logged([] { reg::SaveProductSetting(L"Last File", L"report.tdx", L"Viewer"); });
  EXPECT_EQ(
      rows,
      (Rows{
          R"(RegOpenKeyExA(HKCU, "Software\Tandrel\Viewer", 0, 0x20006, out) = 2)",
          R"(RegCreateKeyExA(HKCU, "Software\Tandrel\Viewer", 0, "0", 0, 0x0, null, out, out) = 0)",
          R"(RegCloseKey({Software\Tandrel\Viewer}) = 0)",
          R"(RegOpenKeyExA(HKCU, "Software\Tandrel\Viewer", 0, 0x20006, out) = 0)",
          R"(RegSetValueExA({Software\Tandrel\Viewer}, "Last File", 0, 1, "report.tdx\0", 11) = 0)",
          R"(RegCloseKey({Software\Tandrel\Viewer}) = 0)",
      }));
  EXPECT_EQ(ClassOf(L"Software\\Tandrel\\Viewer"), std::optional<std::wstring>(L"0"));

  // The key there: opened and written, nothing created.
  const Rows again = Logged([] { reg::SaveProductSetting(L"Last File", L"", L"Viewer"); });
  // An empty text is still stored, as its terminator alone: 1 byte.
  EXPECT_EQ(again,
            (Rows{
                R"(RegOpenKeyExA(HKCU, "Software\Tandrel\Viewer", 0, 0x20006, out) = 0)",
                R"(RegSetValueExA({Software\Tandrel\Viewer}, "Last File", 0, 1, "\0", 1) = 0)",
                R"(RegCloseKey({Software\Tandrel\Viewer}) = 0)",
            }));
}

struct ReadCase {
  const char* name;
  std::optional<std::string> stored;  // none: no such value
  Rows rows;
  std::wstring result;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class RegistryReads : public RegistryCalls, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(RegistryReads, AskForTheSizeWithTypeRegSzThenReadThatMany) {
  const ReadCase& c = GetParam();
  // The key is there in every case, so the open succeeds and only the value may be missing.
  registry_->AddKey("Software\\Tandrel\\Viewer");
  if (c.stored) {
    registry_->AddString("Software\\Tandrel\\Viewer", "Last File", *c.stored);
  }
  std::wstring result;
  const Rows rows =
      Logged([&] { result = reg::GetProductSetting(L"Last File", L"Viewer", L"default"); });
  EXPECT_EQ(rows, c.rows);
  EXPECT_EQ(result, c.result);
}

const char* const kOpenToRead =
    R"(RegOpenKeyExA(HKCU, "Software\Tandrel\Viewer", 0, 0x20019, out) = 0)";
// Left without its status, which each case appends: 0 if the value is there, 2
// (ERROR_FILE_NOT_FOUND) if not.
const char* const kSizeQuery =
    R"(RegQueryValueExA({Software\Tandrel\Viewer}, "Last File", null, &1, null, &0))";
const char* const kClose = R"(RegCloseKey({Software\Tandrel\Viewer}) = 0)";

// The size from the first query is the count of the second: 11 for "report.tdx", 1 for a lone
// terminator. That stored empty text is returned as empty; only the missing value gives the
// default, with no second query but still a close.
INSTANTIATE_TEST_SUITE_P(
    Settings, RegistryReads,
    ::testing::Values(
        ReadCase{
            "Text",
            "report.tdx",
            {kOpenToRead, std::string(kSizeQuery) + " = 0",
             R"(RegQueryValueExA({Software\Tandrel\Viewer}, "Last File", null, &1, buffer, &11) = 0)",
             kClose},
            L"report.tdx"},
        ReadCase{
            "OnlyItsTerminator",
            "",
            {kOpenToRead, std::string(kSizeQuery) + " = 0",
             R"(RegQueryValueExA({Software\Tandrel\Viewer}, "Last File", null, &1, buffer, &1) = 0)",
             kClose},
            L""},
        ReadCase{"Missing",
                 std::nullopt,
                 {kOpenToRead, std::string(kSizeQuery) + " = 2", kClose},
                 L"default"}),
    [](const ::testing::TestParamInfo<ReadCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace tdx::test
