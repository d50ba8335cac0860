// The registry calls of a wipe, as the program makes them: a build of TDXRegistryWipe.exe from
// the same code that also writes every call it makes through its import table to a file, with
// each argument as it reaches the system (LogRegistryCallsAtStart.cpp), worked with a real click.

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/e2e/RealInput.h"
#include "support/e2e/WiperE2eFixture.h"

namespace {

using namespace tdx::e2e;
using Rows = std::vector<std::string>;

std::string LogPath() {
  char folder[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + "tdx-registry-calls.log";
}

// The log's rows of one kind: the registry calls, or the names the program looked up.
enum class Kind { RegistryCalls, Lookups };
Rows ReadRows(const std::string& path, Kind kind = Kind::RegistryCalls) {
  Rows rows;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if ((line.rfind("GetProcAddress(", 0) == 0) == (kind == Kind::Lookups)) {
      rows.push_back(line);
    }
  }
  return rows;
}

// The rows of the wipe's calls, by what each does.
std::string Open(const std::string& path, int options, const std::string& access = "0xF003F",
                 int status = 0) {
  return R"(RegOpenKeyExA(HKCU, ")" + path + R"(", )" + std::to_string(options) + ", " + access +
         ", out) = " + std::to_string(status);
}
// Refused KEY_ALL_ACCESS, then opened again with fewer rights: a key's own, or its parent's.
Rows Reopen(const std::string& path, int options, int status) {
  return {Open(path, options, "0xF003F", ERROR_ACCESS_DENIED),
          Open(path, options, options == 8 ? "0x10009" : "0x1", status)};
}
std::string CountSubKeys(const std::string& path) {
  return "RegQueryInfoKeyA({" + path +
         R"(}, "0", &0, null, out, out, out, out, out, out, out, out) = 0)";
}
std::string ListFirst(const std::string& path) {
  return "RegEnumKeyExA({" + path + "}, 0, blanks(255), &255, null, null, &0, out) = 0";
}
std::string Close(const std::string& path) { return "RegCloseKey({" + path + "}) = 0"; }
// The deletion of name through a fresh handle of its parent, then the key's own handle closed.
Rows DeleteThroughParent(const std::string& parent, const std::string& name) {
  return {Open(parent, 0), "RegDeleteKeyA({" + parent + R"(}, ")" + name + R"(") = 0)",
          Close(parent), Close(parent + "\\" + name)};
}

class WiperRegistryCalls : public WiperE2eFixture {
 protected:
  void SetUp() override {
    WiperE2eFixture::SetUp();
    ::DeleteFileA(log_.c_str());
    ASSERT_NE(::SetEnvironmentVariableA("TDX_REGISTRY_CALL_LOG", log_.c_str()), FALSE);
  }
  void TearDown() override {
    ::SetEnvironmentVariableA("TDX_REGISTRY_CALL_LOG", nullptr);
    ::DeleteFileA(log_.c_str());
    WiperE2eFixture::TearDown();
  }

  const std::string log_ = LogPath();
};

TEST_F(WiperRegistryCalls, WipeMakesEachCallWithItsOwnArguments) {
  // A with a subkey B, then C, which holds a value with a name as long as a link's.
  const std::string root = kSettingsRoot;
  Registry().AddString(root, "Installed", "1");
  Registry().AddKey(root + "\\A\\B");
  Registry().AddString(root + "\\C", "Window Placement Main", "0,0");

  const Wiper& wiper = StartWiper(WinePath(TDX_LOGGING_APP_PATH));
  ASSERT_NE(wiper.wipe, nullptr);
  ClickCenter(wiper.wipe);
  ExpectOnlyMessageThenExit(kWiped);
  EXPECT_FALSE(Registry().KeyExists(root));

  // Each key opened as itself (REG_OPTION_OPEN_LINK, 8), counted, its subkeys listed at index
  // 0 one by one, then deleted through its parent. C, a key without subkeys whose value names
  // are long enough, is asked whether it is a link first.
  const std::string a = root + "\\A";
  const std::string c = root + "\\C";
  const std::string linkCheck =
      R"(RegQueryValueExA({Software\Tandrel\C}, "SymbolicLinkValue", null, &0, null, &0) = 2)";
  Rows expected;
  for (const Rows& part : {
           Rows{Open(root, 8), CountSubKeys(root), ListFirst(root)},
           Rows{Open(a, 8), CountSubKeys(a), ListFirst(a)},
           Rows{Open(a + "\\B", 8), CountSubKeys(a + "\\B")},
           DeleteThroughParent(a, "B"),
           DeleteThroughParent(root, "A"),
           Rows{ListFirst(root), Open(c, 8), CountSubKeys(c), linkCheck},
           DeleteThroughParent(root, "C"),
           DeleteThroughParent("Software", "Tandrel"),
       }) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(ReadRows(log_), expected);
  // The program imports the registry calls that it makes (app_imports_tests) and resolves none
  // of them at run time: the one name it looks up is the loader's.
  EXPECT_EQ(ReadRows(log_, Kind::Lookups),
            Rows{R"(GetProcAddress(kernel32.dll, "SetDefaultDllDirectories") = found)"});
}

TEST_F(WiperRegistryCalls, RefusedRightsMakeTheirOwnCalls) {
  // Each case: the key made to refuse a right, the one message, and every call of the wipe, the
  // refused ones with their status.
  const std::string root = kSettingsRoot;
  const std::string b = root + "\\B";
  struct Case {
    const char* label;
    std::string refusing;
    DWORD denied;
    std::string message;
    Rows calls;
  };
  auto join = [](std::initializer_list<Rows> parts) {
    Rows rows;
    for (const Rows& part : parts) {
      rows.insert(rows.end(), part.begin(), part.end());
    }
    return rows;
  };
  const Case cases[] = {
      // B refuses both: it counts as nothing to delete, and the root's deletion is refused.
      {"a refusal at depth", b, DELETE, "Error(5) in TDXRegistryWipe: RegDeleteKey failure",
       join({{Open(root, 8), CountSubKeys(root), ListFirst(root)},
             Reopen(b, 8, ERROR_ACCESS_DENIED),
             {Open("Software", 0), R"(RegDeleteKeyA({Software}, "Tandrel") = 5)", Close("Software"),
              Close(root)}})},
      // B refuses a right that its deletion does without: opened again with only what it needs.
      {"a key reopened", b, WRITE_DAC, kWiped,
       join({{Open(root, 8), CountSubKeys(root), ListFirst(root)},
             Reopen(b, 8, 0),
             {CountSubKeys(b)},
             DeleteThroughParent(root, "B"),
             DeleteThroughParent("Software", "Tandrel")})},
      // Software refuses DELETE, which the deletion of a key below it does not take: opened
      // again with KEY_QUERY_VALUE alone.
      {"the parent reopened", "Software", DELETE, kWiped,
       join({{Open(root, 8), CountSubKeys(root), ListFirst(root), Open(b, 8), CountSubKeys(b)},
             DeleteThroughParent(root, "B"),
             Reopen("Software", 0, 0),
             {R"(RegDeleteKeyA({Software}, "Tandrel") = 0)", Close("Software"), Close(root)}})},
      // The root refuses both of its opens: nothing else is called.
      {"the root refused", root, DELETE, "Error(5) in TDXRegistryWipe: RegOpenKeyEx failure",
       Reopen(root, 8, ERROR_ACCESS_DENIED)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Registry().AddKey(b);
    Registry().DenyRights(c.refusing, c.denied);
    ::DeleteFileA(log_.c_str());
    const Wiper& wiper = StartWiper(WinePath(TDX_LOGGING_APP_PATH));
    ASSERT_NE(wiper.wipe, nullptr);
    ClickCenter(wiper.wipe);
    ExpectOnlyMessageThenExit(c.message);
    if (Registry().KeyExists(c.refusing)) {
      Registry().DenyRights(c.refusing, 0);
    }
    EXPECT_EQ(ReadRows(log_), c.calls);
    Registry().RemoveTree(root);
  }
}

}  // namespace
