// A program run from a download folder must not load DLLs lying beside it. The test runs a copy
// of TDXRegistryWipe.exe under the debugging interface from its start to its closing message box
// (Cancel, then OK) and takes every DLL the loader reports mapping. Each one that the program
// loads once it runs and that is not a KnownDLL (which Windows always takes from its own folder)
// is then laid beside a second copy as a marker DLL under its own name, and that copy is run the
// same way with Windows' search order (native DLLs first, the program's folder first): none may
// be loaded. A control program that loads those names with the default search shows that the
// planted copies would be. What the loader maps before the program's first instruction is the
// system's own doing: the test shows that the program's imports ask for none of it, and names
// the system DLLs that do.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ImportTable.h"
#include "support/TestFiles.h"
#include "support/TestHandles.h"
#include "support/TestThread.h"
#include "support/e2e/MessageBoxes.h"
#include "support/e2e/WaitFor.h"
#include "support/e2e/WindowQuery.h"

namespace {

using namespace std::chrono_literals;
using tdx::e2e::WaitFor;

// A run that has not shown its closing box by then is ended.
constexpr auto kRunLimit = 60s;
constexpr DWORD kNotStarted = 0;
constexpr DWORD kCouldNotStart = ~DWORD{0};

using tdx::UniqueKernelHandle;
using tdx::UniqueModule;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(::tolower(c)); });
  return text;
}

std::string BaseName(const std::string& path) {
  return Lower(path.substr(path.find_last_of("\\/") + 1));
}

// The KnownDLLs, as scripts/known-dlls.txt lists them for the import check.
bool IsKnownDll(const std::string& name) {
  static const std::set<std::string> known = [] {
    std::set<std::string> names;
    std::istringstream list(TDX_KNOWN_DLLS);
    for (std::string entry; std::getline(list, entry, ',');) {
      names.insert(entry + ".dll");
    }
    return names;
  }();
  return known.count(name) != 0;
}

struct Load {
  std::string path;    // the file the loader mapped
  bool beforeProgram;  // before the loader's first breakpoint: no code of the program had run
};

struct LoadReport {
  std::vector<Load> loads;
  std::optional<DWORD> exitCode;
  std::string boxText;
};

std::string PathOf(HANDLE file) {
  char path[2 * MAX_PATH] = {};
  const DWORD length =
      file != nullptr ? ::GetFinalPathNameByHandleA(file, path, sizeof path, 0) : 0;
  std::string result(path, length < sizeof path ? length : 0);
  if (result.rfind("\\\\?\\", 0) == 0) {
    result.erase(0, 4);
  }
  return result;
}

// The debugger: starts the program as its debuggee (a debugger's events come to the thread that
// started the process) and records each image the loader maps until the process ends.
void Debug(const std::string& folder, std::atomic<DWORD>& id, LoadReport& run) {
  const std::string program = folder + "\\TDXRegistryWipe.exe";
  std::string commandLine = "\"" + program + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       DEBUG_ONLY_THIS_PROCESS, nullptr, folder.c_str(), &startup, &info) == 0) {
    id = kCouldNotStart;
    return;
  }
  const UniqueKernelHandle process(info.hProcess);
  const UniqueKernelHandle thread(info.hThread);
  id = info.dwProcessId;
  const auto deadline = tdx::e2e::Clock::now() + kRunLimit;
  bool programRuns = false;
  for (;;) {
    DEBUG_EVENT event{};
    if (::WaitForDebugEvent(&event, 100) == FALSE) {
      if (tdx::e2e::Clock::now() > deadline) {
        ::TerminateProcess(process.get(), 1);
      }
      continue;
    }
    DWORD answer = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      // The image files of these events are the debugger's to close (null when none came).
      case CREATE_PROCESS_DEBUG_EVENT: {
        const UniqueKernelHandle image(event.u.CreateProcessInfo.hFile);
        break;
      }
      case LOAD_DLL_DEBUG_EVENT: {
        const UniqueKernelHandle image(event.u.LoadDll.hFile);
        run.loads.push_back({PathOf(image.get()), !programRuns});
        break;
      }
      case EXCEPTION_DEBUG_EVENT:
        // The loader stops once for its debugger when the process is ready to run the program.
        if (!programRuns &&
            event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT) {
          programRuns = true;
        } else {
          answer = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        run.exitCode = event.u.ExitProcess.dwExitCode;
        ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
        return;
      default:
        break;
    }
    ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, answer);
  }
}

// Presses Cancel once the window shows, and OK on the closing message box, as a user would.
void Drive(DWORD id, LoadReport& run) {
  HWND window = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    return (window = tdx::e2e::FindTopLevel(id, "frmRegistryWipe")) != nullptr;
  })) << "the program showed no window";
  const HWND cancel = ::FindWindowExA(window, nullptr, "Button", "&Cancel");
  ASSERT_NE(cancel, nullptr);
  ::PostMessageA(cancel, BM_CLICK, 0, 0);
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = tdx::e2e::FindTopLevel(id, "#32770")) != nullptr; }))
      << "Cancel showed no message box";
  HWND ok = nullptr;
  run.boxText = tdx::e2e::ReadMessageBox(box, ok).text;
  ASSERT_NE(ok, nullptr);
  ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
}

// Runs the program in the folder from its start to its end, under the debugger.
LoadReport RunToClosingBox(const std::string& folder) {
  LoadReport run;
  std::atomic<DWORD> id{kNotStarted};
  tdx::test::TestThread debugger([&] { Debug(folder, id, run); });
  WaitFor([&] { return id != kNotStarted; });
  if (id == kCouldNotStart) {
    ADD_FAILURE() << "cannot start the program in " << folder << ": " << ::GetLastError();
  } else {
    Drive(id, run);
    if (::testing::Test::HasFatalFailure()) {
      const UniqueKernelHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, id));
      ::TerminateProcess(process.get(), 1);
    }
  }
  debugger.join();
  return run;
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The DLLs the image's import tables name, read from the file as the loader maps it.
std::vector<std::string> ImportsOfFile(const std::string& path) {
  const UniqueModule image(::LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!image) {
    return {};
  }
  std::vector<std::string> names = tdx::test::ImportedDlls(image.get());
  std::transform(names.begin(), names.end(), names.begin(), Lower);
  return names;
}

class DllPlanting : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    root_ = std::string(temp) + "tdx-planting";
    tdx::test::RemoveAll(root_);
    tdx::test::MakeFolder(root_);
    tdx::test::MakeFolder(Folder("plain"));
    tdx::test::MakeFolder(Folder("planted"));
    Copy(TDX_APP_PATH, Folder("plain") + "\\TDXRegistryWipe.exe");
    Copy(TDX_APP_PATH, Folder("planted") + "\\TDXRegistryWipe.exe");
    Copy(TDX_CONTROL_PATH, Folder("planted") + "\\control.exe");

    plain_ = RunToClosingBox(Folder("plain"));
    for (const Load& load : plain_.loads) {
      const std::string name = BaseName(load.path);
      if (!IsKnownDll(name)) {
        (load.beforeProgram ? beforeProgram_ : planted_).insert(name);
      }
    }
    for (const std::string& name : planted_) {
      Copy(TDX_PLANTED_DLL, Folder("planted") + "\\" + name);
    }
    PreferNative("TDXRegistryWipe.exe");
    PreferNative("control.exe");
  }

  // Windows' order for the planted names in the program's runs from now on: native DLLs
  // first, where Wine would prefer its own. Wine takes it from its registry, in this test's own
  // prefix; Windows reads no such key.
  static void PreferNative(const std::string& program) {
    const std::string path = "Software\\Wine\\AppDefaults\\" + program + "\\DllOverrides";
    HKEY made = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, &made, nullptr),
              ERROR_SUCCESS);
    const tdx::UniqueHkey key(made);
    for (const std::string& name : planted_) {
      // Wine names a DLL here without its .dll, and any other module with its extension.
      const bool dll = name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0;
      const std::string module = name.substr(0, dll ? name.size() - 4 : name.size());
      constexpr char kOrder[] = "native,builtin";
      ::RegSetValueExA(key.get(), module.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kOrder),
                       sizeof kOrder);
    }
  }

  static void TearDownTestSuite() { tdx::test::RemoveAll(root_); }

  void SetUp() override {
    for (const std::string& name : planted_) {
      ::DeleteFileA(Marker(name).c_str());
    }
  }

  static std::string Folder(const std::string& name) { return root_ + "\\" + name; }

  static void Copy(const std::string& from, const std::string& to) {
    ASSERT_NE(::CopyFileA(from.c_str(), to.c_str(), FALSE), 0) << from << " -> " << to;
  }

  static std::string Marker(const std::string& name) {
    return Folder("planted") + "\\" + name + ".loaded";
  }

  static std::string root_;
  static LoadReport plain_;
  static std::set<std::string> beforeProgram_;
  static std::set<std::string> planted_;
};

std::string DllPlanting::root_;
LoadReport DllPlanting::plain_;
std::set<std::string> DllPlanting::beforeProgram_;
std::set<std::string> DllPlanting::planted_;

TEST_F(DllPlanting, TheRunReachesItsClosingBoxAndLoadsDllsThatAreNotKnown) {
  EXPECT_EQ(plain_.boxText, "The Tandrel portion of the registry has NOT been wiped.");
  EXPECT_EQ(plain_.exitCode, std::optional<DWORD>{ERROR_CANCELLED});
  // Without one the planting would show nothing; under Wine and Windows alike the window's theme
  // (uxtheme.dll) is one.
  EXPECT_FALSE(planted_.empty()) << "the loader reported no DLL that is not a KnownDLL";
  for (const std::string& name : planted_) {
    std::cout << "planted: " << name << "\n";
  }
}

TEST_F(DllPlanting, ThePlantedCopiesAreLoadedByAProgramThatDoesNotRestrictItsSearch) {
  std::string commandLine = "\"" + Folder("planted") + "\\control.exe\"";
  for (const std::string& name : planted_) {
    commandLine += " " + name;
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  ASSERT_NE(::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             Folder("planted").c_str(), &startup, &info),
            0);
  const UniqueKernelHandle process(info.hProcess);
  const UniqueKernelHandle thread(info.hThread);
  ASSERT_EQ(::WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);
  DWORD exitCode = 1;
  ::GetExitCodeProcess(process.get(), &exitCode);
  EXPECT_EQ(exitCode, 0u) << "the control could not load every planted copy";
  for (const std::string& name : planted_) {
    EXPECT_TRUE(tdx::test::PathExists(Marker(name)))
        << name << " beside control.exe was not loaded";
  }
}

TEST_F(DllPlanting, TheProgramLoadsNoneOfThem) {
  const LoadReport run = RunToClosingBox(Folder("planted"));
  EXPECT_EQ(run.boxText, "The Tandrel portion of the registry has NOT been wiped.");
  EXPECT_EQ(run.exitCode, std::optional<DWORD>{ERROR_CANCELLED});
  char system[MAX_PATH] = {};
  ::GetSystemDirectoryA(system, MAX_PATH);
  const std::string systemFolder = Lower(std::string(system) + "\\");
  std::set<std::string> wines;
  for (const std::string& name : planted_) {
    if (!tdx::test::PathExists(Marker(name))) {
      continue;
    }
    // Wine resolves a system DLL's own imports through the program's folder even after the
    // program has restricted the search (its ole32.dll, loaded at run time, imports combase.dll);
    // on Windows both are KnownDLLs, taken from the system's own section. Such a load is Wine's;
    // one that no system DLL's imports asked for is the program's.
    std::istringstream importers(ReadAll(Marker(name)));
    bool any = false;
    bool allSystem = true;
    for (std::string importer; std::getline(importers, importer);) {
      any = true;
      allSystem = allSystem && Lower(importer).rfind(systemFolder, 0) == 0;
    }
    EXPECT_TRUE(any && allSystem) << name << " beside the program was loaded, for:\n"
                                  << ReadAll(Marker(name));
    if (any && allSystem) {
      wines.insert(name);
      std::cout << name << ": loaded for Wine's own " << ReadAll(Marker(name));
    }
  }
  const std::string folder = Lower(Folder("planted") + "\\");
  for (const Load& load : run.loads) {
    const bool planted = Lower(load.path).rfind(folder, 0) == 0;
    EXPECT_FALSE(planted && wines.count(BaseName(load.path)) == 0) << load.path << " was loaded";
  }
}

TEST_F(DllPlanting, WhatLoadsBeforeTheProgramRunsIsTheSystemsOwn) {
  // The program's own imports are KnownDLLs only...
  for (const std::string& name : ImportsOfFile(TDX_APP_PATH)) {
    EXPECT_TRUE(IsKnownDll(name)) << "the program imports " << name << ", not a KnownDLL";
  }
  // ...so whatever else the loader maps before the program's first instruction, a system DLL
  // asked for. Windows takes a KnownDLL's own imports from its KnownDLLs section as well; Wine
  // looks for them in the program's folder first (its user32 imports version.dll, for one), where
  // the program cannot change the search yet.
  for (const std::string& name : beforeProgram_) {
    std::string importers;
    for (const Load& load : plain_.loads) {
      const std::vector<std::string> imports = ImportsOfFile(load.path);
      if (load.beforeProgram && std::find(imports.begin(), imports.end(), name) != imports.end()) {
        importers += " " + BaseName(load.path);
      }
    }
    std::cout << name << ": mapped before the program runs, for"
              << (importers.empty() ? " the system's own start-up" : importers) << "\n";
  }
}

}  // namespace
