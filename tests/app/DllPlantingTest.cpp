// A program run from a download folder must not load DLLs lying beside it. The test lays a
// marker DLL beside TDXRegistryWipe.exe under the name of every DLL that the program or its
// libraries once imported and that is not one of the KnownDLLs, which Windows always takes from
// its own folder; then it starts the program with Windows' search order (native DLLs first, the
// program's folder before the system's) and checks that the program loads none of them. A
// control program that imports those DLLs shows that the planted copies would be loaded.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "handle/UniqueHandle.h"
#include "support/TestFiles.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kTimeout = 20s;

struct ProcessTraits {
  using Type = HANDLE;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type process) noexcept { ::CloseHandle(process); }
};
using UniqueProcess = tdx::UniqueHandle<ProcessTraits>;

// The planted names, which the test's WINEDLLOVERRIDES loads natively first, as Windows would
// (Wine would otherwise prefer its own builtin DLLs).
std::vector<std::string> Planted() {
  std::vector<std::string> names;
  std::istringstream list(TDX_PLANTED_NAMES);
  for (std::string name; std::getline(list, name, ',');) {
    names.push_back(name);
  }
  return names;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(::tolower(c)); });
  return text;
}

template <typename Predicate>
bool WaitFor(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class DllPlanting : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    folder_ = std::string(temp) + "tdx-planting";
    tdx::test::RemoveAll(folder_);
    tdx::test::MakeFolder(folder_);
    Copy(TDX_APP_PATH, "TDXRegistryWipe.exe");
    Copy(TDX_CONTROL_PATH, "control.exe");
    for (const std::string& name : Planted()) {
      Copy(TDX_PLANTED_DLL, name + ".dll");
    }
  }

  static void TearDownTestSuite() { tdx::test::RemoveAll(folder_); }

  void SetUp() override {
    for (const std::string& name : Planted()) {
      ::DeleteFileA(Marker(name).c_str());
    }
  }

  static void Copy(const std::string& from, const std::string& name) {
    const std::string to = folder_ + "\\" + name;
    ASSERT_NE(::CopyFileA(from.c_str(), to.c_str(), FALSE), 0) << from << " -> " << to;
  }

  static std::string Marker(const std::string& name) {
    return folder_ + "\\" + name + ".dll.loaded";
  }

  // The modules whose import tables named the planted DLL when it was loaded; nothing when it
  // was never loaded.
  static std::optional<std::vector<std::string>> Importers(const std::string& name) {
    std::ifstream marker(Marker(name));
    if (!marker) {
      return std::nullopt;
    }
    std::vector<std::string> importers;
    for (std::string line; std::getline(marker, line);) {
      importers.push_back(line);
    }
    return importers;
  }

  static UniqueProcess Start(const std::string& program, DWORD& id) {
    const std::string path = folder_ + "\\" + program;
    std::string commandLine = "\"" + path + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (::CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         folder_.c_str(), &startup, &info) == 0) {
      ADD_FAILURE() << "cannot start " << path << ": " << ::GetLastError();
      return UniqueProcess{};
    }
    ::CloseHandle(info.hThread);
    id = info.dwProcessId;
    return UniqueProcess(info.hProcess);
  }

  // Waits for the process to end; ends it when it does not.
  static bool Ends(const UniqueProcess& process, DWORD& exitCode) {
    if (!WaitFor([&] { return ::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0; })) {
      ::TerminateProcess(process.get(), 1);
      ::WaitForSingleObject(process.get(), INFINITE);
      return false;
    }
    return ::GetExitCodeProcess(process.get(), &exitCode) != 0;
  }

  static std::string folder_;
};

std::string DllPlanting::folder_;

struct WindowSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK FindShownWindow(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == search.processId && ::IsWindowVisible(window) != 0) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

// The visible top-level window of the process, once it is shown.
HWND ShownWindow(DWORD processId) {
  WindowSearch search{processId, nullptr};
  ::EnumWindows(FindShownWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST_F(DllPlanting, ThePlantedCopiesAreLoadedByAProgramThatImportsThem) {
  DWORD id = 0;
  const UniqueProcess control = Start("control.exe", id);
  ASSERT_TRUE(control);
  DWORD exitCode = 1;
  ASSERT_TRUE(Ends(control, exitCode));
  EXPECT_EQ(exitCode, 0u);
  for (const std::string& name : Planted()) {
    const auto importers = Importers(name);
    ASSERT_TRUE(importers.has_value()) << name << ".dll beside control.exe was not loaded";
    EXPECT_TRUE(std::any_of(importers->begin(), importers->end(), [](const std::string& path) {
      return Lower(path).ends_with("\\control.exe");
    })) << name;
  }
}

TEST_F(DllPlanting, TheProgramLoadsNoneOfThem) {
  DWORD id = 0;
  const UniqueProcess program = Start("TDXRegistryWipe.exe", id);
  ASSERT_TRUE(program);
  // Once the window is shown, every DLL the program imports is loaded.
  HWND window = nullptr;
  const bool shown = WaitFor([&] { return (window = ShownWindow(id)) != nullptr; });
  if (!shown) {
    ::TerminateProcess(program.get(), 1);
  }
  ASSERT_TRUE(shown) << "the program showed no window";
  char caption[128] = {};
  ::GetWindowTextA(window, caption, sizeof caption);
  EXPECT_EQ(std::string(caption).rfind("Tandrel Registry Wiper v", 0), 0u) << caption;
  // The close box's way out: no message, nothing touched.
  ::PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD exitCode = 1;
  ASSERT_TRUE(Ends(program, exitCode));
  EXPECT_EQ(exitCode, 0u);

  char system[MAX_PATH] = {};
  ::GetSystemDirectoryA(system, MAX_PATH);
  const std::string systemFolder = Lower(std::string(system) + "\\");
  for (const std::string& name : Planted()) {
    const auto importers = Importers(name);
    if (!importers) {
      continue;
    }
    // Wine's own user32 imports version.dll, and Wine, unlike Windows, lets the search order
    // reach the program's folder for a system DLL's imports too. That load is Wine's; a
    // load that no system DLL asked for, or that the program asked for, is the program's.
    EXPECT_FALSE(importers->empty()) << name << ".dll was loaded, and no module imports it";
    for (const std::string& importer : *importers) {
      const bool wines = Lower(importer).rfind(systemFolder, 0) == 0;
      EXPECT_TRUE(wines) << name << ".dll was loaded for " << importer;
      if (wines) {
        std::cout << name << ".dll: loaded for Wine's own " << importer << "\n";
      }
    }
  }
}

}  // namespace
