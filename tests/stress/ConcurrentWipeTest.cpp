// A wipe while another writer adds and removes keys inside the tree (it makes no links there).
// Whatever the interleaving, the wipe must not crash, must touch nothing outside the tree, and
// must either remove the tree or report one error as raised, never success while the tree
// stands. The writer's step made at a fixed point of the wipe shows each outcome for certain;
// on the real registry a second process (this test program, started with --churn) also races
// the wipe over many rounds, whose outcomes are counted but, being up to the scheduler, not
// required.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "registry/LibRegistry.h"
#include "support/RegistryFixture.h"
#include "support/SteppedStore.h"

namespace tdx::test {
namespace {

// One step of the other writer, made just before the wipe opens the key `before` of the tree.
struct WriterStep {
  const char* name;
  const char* before;
  std::function<void(TestRegistry&, const std::string& tree)> step;
  std::optional<RaisedError> error;  // none: the wipe removes the tree
};

class ConcurrentWipeSteps : public RegistryTest {};

TEST_P(ConcurrentWipeSteps, AWriterInTheTreeEitherFailsTheWipeWithTheTreeLeftOrIsWipedWithIt) {
  // The wipe counts a key's subkeys when it opens the key, then takes that many from the top
  // of the listing. A change below a key it has yet to open is counted; one below a key it has
  // counted is not, and then the key cannot go.
  const std::vector<WriterStep> steps{
      {"a key added below the counted root", "Tree\\k1",
       [](TestRegistry& r, const std::string& tree) { r.AddString(tree + "\\added", "", "x"); },
       Fresh(reg::kErrorAccessDenied, L"RegDeleteKey failure")},
      {"a key removed below the counted root", "Tree\\k0",
       [](TestRegistry& r, const std::string& tree) { r.RemoveTree(tree + "\\k1"); },
       Fresh(reg::kErrorNoMoreItems, L"RegDeleteKey failure")},
      {"a key added below a key yet to be counted", "Tree\\k1",
       [](TestRegistry& r, const std::string& tree) { r.AddString(tree + "\\k1\\added", "", "x"); },
       std::nullopt},
      {"a key removed below a key yet to be counted", "Tree\\k0",
       [](TestRegistry& r, const std::string& tree) { r.RemoveTree(tree + "\\k1\\leaf"); },
       std::nullopt},
  };
  const std::string tree = scratch_ + "\\Tree";
  registry().AddString(scratch_ + "\\Beside", "Value", "kept");
  for (const WriterStep& c : steps) {
    SCOPED_TRACE(c.name);
    registry().RemoveTree(tree);
    registry().AddString(tree + "\\k0\\leaf", "Value", "setting");
    registry().AddString(tree + "\\k1\\leaf", "Value", "setting");
    SteppedStore stepped(store(), scratch_ + "\\" + c.before, reg::kOptionOpenLink,
                         [&] { c.step(registry(), tree); });

    const std::optional<RaisedError> error =
        Caught([&] { reg::DeleteKeyTree(stepped, reg::kHkeyCurrentUser, wscratch_, L"Tree"); });

    EXPECT_TRUE(stepped.Stepped()) << "the wipe never opened " << c.before;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(registry().KeyExists(tree), c.error.has_value())
        << "a wipe that reports success leaves no tree; one that fails leaves it";
    EXPECT_TRUE(registry().KeyExists(scratch_ + "\\Beside"));
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, ConcurrentWipeSteps, ::testing::ValuesIn(AllStores()), StoreName);

}  // namespace
}  // namespace tdx::test

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "StressSupport.h"
#include "error/RaisedError.h"
#include "registry/LibRegistry.h"
#include "support/Raised.h"
#include "support/TestHandles.h"
#include "support/TestRegistry.h"
#include "text/AnsiText.h"

namespace tdx::test {
namespace {

// Concatenation by appending (GCC 12 warns falsely about operator+ on short literals).
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) {
    out.append(part);
  }
  return out;
}

}  // namespace

// Keys of the tree that both processes know: the root, four children, sixteen grandchildren
// and sixty-four leaves below those, named k0 to k3 at every level.
std::vector<std::string> TreePaths() {
  std::vector<std::string> paths{kSettingsRoot};
  for (std::size_t i = 0; paths.size() < 85; ++i) {
    for (char c = '0'; c < '4'; ++c) {
      const char name[] = {c, '\0'};
      paths.push_back(Join({paths[i], "\\k", name}));
    }
  }
  return paths;
}

// The second process: waits `delay` microseconds after it is ready, then makes up to `ops`
// changes inside the tree for at most two seconds. It adds keys only under a key it has opened,
// so it never re-creates a key that the wipe has removed.
int RunChurn(int argc, char** argv) {
  if (argc != 6) {
    return 64;
  }
  const unsigned seed = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  const long delay = std::strtol(argv[3], nullptr, 10);
  const int ops = std::atoi(argv[4]);
  UniqueKernelHandle ready(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[5]));
  if (!ready) {
    return 65;
  }
  const std::vector<std::string> paths = TreePaths();
  std::mt19937 random(seed);
  std::vector<std::string> added;
  LARGE_INTEGER frequency;
  LARGE_INTEGER start;
  LARGE_INTEGER now;
  QueryPerformanceFrequency(&frequency);
  SetEvent(ready.get());
  ready.reset();
  QueryPerformanceCounter(&start);
  const auto elapsedUs = [&] {
    QueryPerformanceCounter(&now);
    return (now.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart;
  };
  while (elapsedUs() < delay) {
  }
  for (int op = 0; op < ops && elapsedUs() < delay + 2000000; ++op) {
    if (random() % 2 == 0 || added.empty()) {
      const std::string& parent = paths[random() % paths.size()];
      HKEY opened = nullptr;
      if (RegOpenKeyExA(HKEY_CURRENT_USER, parent.c_str(), 0, KEY_CREATE_SUB_KEY, &opened) == 0) {
        const UniqueHkey key(opened);
        const std::string name = Join({"c", std::to_string(op)});
        HKEY made = nullptr;
        if (RegCreateKeyExA(key.get(), name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &made,
                            nullptr) == 0) {
          const UniqueHkey child(made);  // only made: closed at once
          added.push_back(Join({parent, "\\", name}));
        }
      }
    } else if (random() % 2 == 0) {
      RegDeleteKeyA(HKEY_CURRENT_USER, added[random() % added.size()].c_str());
    } else {
      // One of the tree's own leaves.
      RegDeleteKeyA(HKEY_CURRENT_USER, paths[21 + random() % 64].c_str());
    }
  }
  return 0;
}

namespace {

// Everything under HKCU\Software except the tree itself.
TreeSnapshot Surroundings(TestRegistry& registry) {
  TreeSnapshot all = registry.Snapshot("Software");
  const std::string root = kSettingsRoot;
  std::erase_if(all, [&](const auto& entry) {
    const std::string& path = entry.first;
    return path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '\\' || path[root.size()] == '|');
  });
  return all;
}

TEST(ConcurrentWipe, AnotherProcessChangingTheTreeNeverLeadsTheWipeOutside) {
  const std::unique_ptr<TestRegistry> registry = MakeRegistry(StoreKind::Windows);
  registry->RemoveTree(kSettingsRoot);
  // Neighbours that a wrong path or a followed link would hit.
  registry->AddString("Software\\TandrelX\\Sub", "Value", "kept");
  registry->AddString("Software\\Tandre", "Value", "kept");
  registry->AddString("Software\\Decoy\\Target", "Value", "kept");
  const auto before = Surroundings(*registry);
  char exe[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, exe, MAX_PATH), 0U);

  std::mt19937 random(20261218);
  std::map<std::string, int> outcomes;
  int wiped = 0;
  int failed = 0;
  int round = 0;
  // A churn that starts late mostly lets the wipe finish, one that starts at once mostly gets
  // in its way; which outcome a round has is the scheduler's, so both are counted, neither
  // required (the stepped cases above show each for certain).
  for (; round < 120; ++round) {
    for (const std::string& path : TreePaths()) {
      registry->AddString(path, "Value", "setting");
    }
    registry->AddLink(Join({kSettingsRoot, "\\k0\\Link"}), "Software\\Decoy");

    const std::string eventName = Join({"TdxChurnReady", std::to_string(round)});
    UniqueKernelHandle ready(CreateEventA(nullptr, TRUE, FALSE, eventName.c_str()));
    ASSERT_TRUE(ready);
    const long delay = round % 2 == 0 ? 0 : static_cast<long>(random() % 40000);
    const int ops = 20 + static_cast<int>(random() % 200);
    std::string command = Join({"\"", exe, "\" --churn ", std::to_string(random()), " ",
                                std::to_string(delay), " ", std::to_string(ops), " ", eventName});
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    const UniqueKernelHandle child(process.hProcess);
    const UniqueKernelHandle childThread(process.hThread);
    ASSERT_EQ(WaitForSingleObject(ready.get(), 30000), WAIT_OBJECT_0);
    ready.reset();

    const std::optional<RaisedError> error = Caught([&] {
      reg::DeleteKeyTree(registry->Store(), reg::kHkeyCurrentUser, L"Software", L"Tandrel");
    });
    const DWORD waited = WaitForSingleObject(child.get(), 30000);
    if (waited != WAIT_OBJECT_0) {
      TerminateProcess(child.get(), 1);
    }
    DWORD code = 1;
    GetExitCodeProcess(child.get(), &code);
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "the second process did not end";
    ASSERT_EQ(code, 0U);

    if (error) {
      ++failed;
      EXPECT_EQ(error->Source, L"TDXRegistryWipe");
      EXPECT_TRUE(error->Description == L"RegDeleteKey failure" ||
                  error->Description == L"RegOpenKeyEx failure")
          << ToAnsi(error->Description);
      EXPECT_TRUE(error->Number == ERROR_FILE_NOT_FOUND || error->Number == ERROR_ACCESS_DENIED ||
                  error->Number == ERROR_NO_MORE_ITEMS || error->Number == ERROR_KEY_DELETED)
          << error->Number;
      EXPECT_TRUE(error->HelpFile.empty());
      EXPECT_EQ(error->HelpContext, 0);
      ++outcomes[Join({std::to_string(error->Number), " ", ToAnsi(error->Description)})];
    } else {
      ++wiped;
      EXPECT_FALSE(registry->KeyExists(kSettingsRoot)) << "round " << round;
    }
    EXPECT_EQ(Surroundings(*registry), before) << "round " << round;
    registry->RemoveTree(kSettingsRoot);
  }
  std::printf("%d rounds: %d wiped the tree, %d reported an error\n", round, wiped, failed);
  for (const auto& [what, count] : outcomes) {
    std::printf("  %4d x %s\n", count, what.c_str());
  }
}

}  // namespace
}  // namespace tdx::test
#endif
