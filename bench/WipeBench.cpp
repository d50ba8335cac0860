// Times the library's wipe on the real registry against the call sequence it is built to make
// and against the platform's own tree deletions:
//   library        tdx::reg::DeleteKeyTree over WindowsKeyStore
//   sequence       the wipe's call sequence written straight against the ANSI calls, nothing
//                  else: per key one open by full path, one subkey count, one enumeration at
//                  index 0 per subkey, a fresh open of the parent, the deletion, two closes
//   RegDeleteTree  RegDeleteTreeA on the root's handle, then RegDeleteKeyA of the root
//   SHDeleteKey    SHDeleteKeyA (shlwapi)
// A round gives each contender the same tree, built afresh (one string value in each key) under
// HKCU\Software\Tandrel, in an order that rotates from round to round. Every ratio is taken
// within a round, pair by pair, and shown as the median over the rounds with the smallest and
// largest (min-max), so that a busy spell of the machine falls on both sides of a ratio alike.
// library / sequence is the library's own cost; sequence / best (the faster platform deletion
// of the round) is what the call sequence costs against the platform. A second pass counts and
// times the library's registry calls to show where its time goes. Run it through
// bench/run-wine.sh, which gives it a throwaway Wine prefix and pins it and the wineserver to
// one CPU.
//   wipe_bench.exe [--quick]     --quick: four rounds a size (eight for the chain), a smoke run;
//                                without it 32, 8, 4 and 200 rounds
//   wipe_bench.exe --one CONTENDER KEYS   builds one bushy tree and deletes it once, between two
//                                         marks (for bench/run-wine.sh --calls)

#include <shlwapi.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "Spread.h"
#include "StackHighWater.h"
#include "error/RaisedError.h"
#include "key_store/WindowsKeyStore.h"
#include "registry/LibRegistry.h"
#include "registry/LibRegistryTDX.h"
#include "support/TestHandles.h"
#include "support/TestRegistry.h"

namespace {

using tdx::UniqueHkey;
using tdx::bench::Spread;
using tdx::bench::SpreadOf;
using tdx::test::BuildBushyTree;
using tdx::test::Check;
using tdx::test::CreateWithValue;
using tdx::test::kSettingsRoot;

// The store of the library's wipe, whose subkey count the sequence takes too.
tdx::reg::WindowsKeyStore g_store;

double Seconds() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / frequency;
}

std::string ChainName(int level) {
  char name[8];
  std::snprintf(name, sizeof(name), "k%02d", level % 100);
  return name;
}

// The root and `levels` keys below it, one under the other.
void BuildChain(int levels) {
  UniqueHkey key = CreateWithValue(HKEY_CURRENT_USER, kSettingsRoot.c_str());
  for (int level = 1; level <= levels; ++level) {
    key = CreateWithValue(key.get(), ChainName(level).c_str());
  }
}

// Whether path opens with these rights below HKEY_CURRENT_USER; the key is closed at once.
bool Opens(const char* path, REGSAM access) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, access, &key) != ERROR_SUCCESS) {
    return false;
  }
  const UniqueHkey opened(key);
  return true;
}

bool RootExists() { return Opens(kSettingsRoot.c_str(), KEY_READ); }

// The deepest chain of three-letter names below the root whose deepest key an ANSI call can
// still name by its full path, and that path's length in bytes.
struct ChainLimit {
  int levels = 0;
  std::size_t pathBytes = 0;
};

ChainLimit ProbeChainLimit() {
  constexpr int kProbe = 150;
  BuildChain(kProbe);
  ChainLimit limit;
  std::string path = kSettingsRoot;
  for (int level = 1; level <= kProbe; ++level) {
    path.append("\\").append(ChainName(level));
    if (!Opens(path.c_str(), KEY_ALL_ACCESS)) {
      break;
    }
    limit.levels = level;
    limit.pathBytes = path.size();
  }
  Check(static_cast<LONG>(SHDeleteKeyA(HKEY_CURRENT_USER, kSettingsRoot.c_str())), "SHDeleteKeyA");
  return limit;
}

// The ways to delete the tree at HKCU\Software\Tandrel.
void DeleteByLibrary() {
  try {
    tdx::reg::DeleteKeyTree(g_store, tdx::reg::kHkeyCurrentUser, tdx::reg::kSettingsParentPath,
                            tdx::reg::kSettingsKeyName);
  } catch (const tdx::RaisedError& error) {
    std::fprintf(stderr, "the library's wipe failed: %ld %ls\n", static_cast<long>(error.Number),
                 error.Description.c_str());
    std::exit(2);
  }
}

// The wipe's call sequence and nothing else, the floor of what the library can cost: its
// DeleteKey (open the parent afresh, delete the key, close the parent) and DeleteKeyTree (open
// the key by its full path, count its subkeys once, take the subkey at index 0 once per subkey,
// delete the key through its parent, close it). A status other than 0 is returned as it came.
// Its handles are raw and closed by hand, each close where the wipe makes it, so that what is
// timed is the calls alone.
LONG SequenceDeleteKey(HKEY root, const std::string& parentPath, const std::string& keyName) {
  HKEY parent = nullptr;
  LONG status = RegOpenKeyExA(root, parentPath.c_str(), 0, KEY_ALL_ACCESS, &parent);
  if (status != ERROR_SUCCESS) {
    return status;
  }
  status = RegDeleteKeyA(parent, keyName.c_str());
  RegCloseKey(parent);
  return status;
}

LONG SequenceDeleteKeyTree(HKEY root, const std::string& parentPath, const std::string& keyName) {
  const std::string path = parentPath + "\\" + keyName;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    return ERROR_SUCCESS;  // a key that cannot be opened is nothing to delete
  }
  tdx::reg::KeyInfo info;
  LONG status = g_store.QueryInfoKey(reinterpret_cast<tdx::reg::KeyHandle>(key), info);
  const DWORD subKeys = info.subKeys;
  if (status == ERROR_SUCCESS && subKeys > tdx::reg::kMaxSubKeyCount) {
    status = tdx::reg::kOverflowNumber;
  }
  for (DWORD pass = 0; status == ERROR_SUCCESS && pass < subKeys; ++pass) {
    std::array<char, 255> name{};
    name.fill(' ');
    DWORD length = name.size();
    DWORD classLength = 0;
    FILETIME lastWrite{};
    status =
        RegEnumKeyExA(key, 0, name.data(), &length, nullptr, nullptr, &classLength, &lastWrite);
    if (status == ERROR_SUCCESS) {
      status = SequenceDeleteKeyTree(root, path, std::string(name.data(), length));
    }
  }
  if (status == ERROR_SUCCESS) {
    status = SequenceDeleteKey(root, parentPath, keyName);
  }
  RegCloseKey(key);
  return status;
}

void DeleteBySequence() {
  Check(SequenceDeleteKeyTree(HKEY_CURRENT_USER, "Software", "Tandrel"), "the sequence");
}

// Raw like the sequence: the root's close, before its deletion, is part of what is timed.
void DeleteByRegDeleteTree() {
  HKEY root = nullptr;
  Check(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsRoot.c_str(), 0, KEY_ALL_ACCESS, &root),
        "RegOpenKeyExA");
  Check(RegDeleteTreeA(root, nullptr), "RegDeleteTreeA");
  RegCloseKey(root);
  Check(RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsRoot.c_str()), "RegDeleteKeyA");
}

void DeleteBySHDeleteKey() {
  Check(static_cast<LONG>(SHDeleteKeyA(HKEY_CURRENT_USER, kSettingsRoot.c_str())), "SHDeleteKeyA");
}

struct Contender {
  const char* name;
  void (*run)();
};
enum : std::size_t { kLibrary, kSequence, kRegDeleteTree, kSHDeleteKey, kContenderCount };
constexpr std::array<Contender, kContenderCount> kContenders = {
    {{"library", DeleteByLibrary},
     {"sequence", DeleteBySequence},
     {"RegDeleteTree", DeleteByRegDeleteTree},
     {"SHDeleteKey", DeleteBySHDeleteKey}}};

// The CPUs the client was found on between the deletions: one, when the run is pinned.
std::uint64_t g_cpusSeen = 0;

void NoteCpu() {
  const DWORD cpu = GetCurrentProcessorNumber();
  if (cpu < 64) {
    g_cpusSeen |= std::uint64_t{1} << cpu;
  }
}

std::string CpuList(std::uint64_t cpus) {
  std::string list;
  for (unsigned cpu = 0; cpu < 64; ++cpu) {
    if ((cpus >> cpu & 1) != 0) {
      list += (list.empty() ? "" : ",") + std::to_string(cpu);
    }
  }
  return list;
}

using Round = std::array<double, kContenderCount>;  // seconds of each contender

struct Case {
  int keys;
  bool chain;
  int rounds;
};

// Rounds of every contender on the same tree, built afresh before each, in a rotating order.
std::vector<Round> Measure(const Case& c) {
  std::vector<Round> rounds(static_cast<std::size_t>(c.rounds));
  for (std::size_t r = 0; r < rounds.size(); ++r) {
    for (std::size_t turn = 0; turn < kContenderCount; ++turn) {
      const std::size_t who = (turn + r) % kContenderCount;
      if (c.chain) {
        BuildChain(c.keys - 1);
      } else {
        BuildBushyTree(kSettingsRoot, c.keys);
      }
      const double start = Seconds();
      kContenders[who].run();
      rounds[r][who] = Seconds() - start;
      NoteCpu();
      if (RootExists()) {
        std::fprintf(stderr, "%s left the tree behind\n", kContenders[who].name);
        std::exit(2);
      }
    }
  }
  return rounds;
}

// The faster platform deletion of a round.
double Best(const Round& round) { return std::min(round[kRegDeleteTree], round[kSHDeleteKey]); }

// A figure of each round, summarised over the rounds.
template <typename F>
Spread Over(const std::vector<Round>& rounds, F figure) {
  std::vector<double> v;
  v.reserve(rounds.size());
  for (const Round& round : rounds) {
    v.push_back(figure(round));
  }
  return SpreadOf(std::move(v));
}

std::string Show(const Spread& s, const char* format) {
  char text[64];
  std::snprintf(text, sizeof(text), format, s.median, s.min, s.max);
  return text;
}

void Report(const std::vector<Case>& cases, const std::vector<std::vector<Round>>& results) {
  constexpr const char* kRatio = "%.2fx (%.2f-%.2f)";
  std::printf(
      "\nRatios taken within each round, median (min-max) over the rounds; best = the faster of "
      "RegDeleteTree and SHDeleteKey in that round\n");
  std::printf("%7s  %-6s %6s  %-20s %-20s %-20s %-20s %-20s\n", "keys", "shape", "rounds",
              "library/sequence", "sequence/best", "library/best", "seq/RegDeleteTree",
              "seq/SHDeleteKey");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::vector<Round>& rounds = results[i];
    std::printf(
        "%7d  %-6s %6zu  %-20s %-20s %-20s %-20s %-20s\n", cases[i].keys,
        cases[i].chain ? "chain" : "bushy", rounds.size(),
        Show(Over(rounds, [](const Round& r) { return r[kLibrary] / r[kSequence]; }), kRatio)
            .c_str(),
        Show(Over(rounds, [](const Round& r) { return r[kSequence] / Best(r); }), kRatio).c_str(),
        Show(Over(rounds, [](const Round& r) { return r[kLibrary] / Best(r); }), kRatio).c_str(),
        Show(Over(rounds, [](const Round& r) { return r[kSequence] / r[kRegDeleteTree]; }), kRatio)
            .c_str(),
        Show(Over(rounds, [](const Round& r) { return r[kSequence] / r[kSHDeleteKey]; }), kRatio)
            .c_str());
  }

  std::printf("\nTime per key in microseconds, median (min-max) over the rounds\n");
  std::printf("%7s  %-6s %6s ", "keys", "shape", "rounds");
  for (const Contender& c : kContenders) {
    std::printf(" %-20s", c.name);
  }
  std::printf("\n");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::printf("%7d  %-6s %6zu ", cases[i].keys, cases[i].chain ? "chain" : "bushy",
                results[i].size());
    for (std::size_t who = 0; who < kContenderCount; ++who) {
      const double keys = cases[i].keys;
      std::printf(" %-20s",
                  Show(Over(results[i], [&](const Round& r) { return r[who] * 1e6 / keys; }),
                       "%.1f (%.1f-%.1f)")
                      .c_str());
    }
    std::printf("\n");
  }
  std::printf(
      "\nThe sequence makes the calls the wipe is made of and nothing more: it is the floor of "
      "the library's time, and library/sequence is what the library adds to it; sequence/best "
      "is what that call sequence costs against the platform's own deletion.\n");
}

// The library's own registry calls, counted and timed one by one.
class TimedStore final : public tdx::reg::KeyStore {
 public:
  enum Op {
    kOpen,
    kCreate,
    kClose,
    kDelete,
    kQueryInfo,
    kEnum,
    kQueryValue,
    kSetValue,
    kDeleteOpen,
    kOps
  };
  static constexpr std::array<const char*, kOps> kNames = {
      "RegOpenKeyExA", "RegCreateKeyExA",  "RegCloseKey",    "RegDeleteKeyA", "RegQueryInfoKeyA",
      "RegEnumKeyExA", "RegQueryValueExA", "RegSetValueExA", "NtDeleteKey"};

  std::array<long, kOps> calls{};
  std::array<double, kOps> seconds{};

  using Status = tdx::reg::Status;
  using KeyHandle = tdx::reg::KeyHandle;

  Status OpenKeyEx(KeyHandle root, const std::string& path, std::uint32_t options,
                   tdx::reg::AccessMask access, KeyHandle& key) override {
    return Time(kOpen, [&] { return inner_.OpenKeyEx(root, path, options, access, key); });
  }
  Status CreateKeyEx(KeyHandle root, const std::string& path, const std::string& keyClass,
                     std::uint32_t options, tdx::reg::AccessMask access, KeyHandle& key,
                     std::uint32_t& disposition) override {
    return Time(kCreate, [&] {
      return inner_.CreateKeyEx(root, path, keyClass, options, access, key, disposition);
    });
  }
  Status CloseKey(KeyHandle key) noexcept override {
    const double start = Seconds();
    const Status status = inner_.CloseKey(key);
    seconds[kClose] += Seconds() - start;
    ++calls[kClose];
    return status;
  }
  Status DeleteKey(KeyHandle parent, const std::string& name) override {
    return Time(kDelete, [&] { return inner_.DeleteKey(parent, name); });
  }
  Status QueryInfoKey(KeyHandle key, tdx::reg::KeyInfo& info) override {
    return Time(kQueryInfo, [&] { return inner_.QueryInfoKey(key, info); });
  }
  Status EnumKeyEx(KeyHandle key, std::uint32_t index, char* name,
                   std::uint32_t& nameLength) override {
    return Time(kEnum, [&] { return inner_.EnumKeyEx(key, index, name, nameLength); });
  }
  Status QueryValueEx(KeyHandle key, const std::string& valueName, std::uint32_t& type,
                      unsigned char* data, std::uint32_t& count) override {
    return Time(kQueryValue,
                [&] { return inner_.QueryValueEx(key, valueName, type, data, count); });
  }
  Status SetValueEx(KeyHandle key, const std::string& valueName, std::uint32_t type,
                    const unsigned char* data, std::uint32_t count) override {
    return Time(kSetValue, [&] { return inner_.SetValueEx(key, valueName, type, data, count); });
  }
  Status DeleteOpenKey(KeyHandle key) override {
    return Time(kDeleteOpen, [&] { return inner_.DeleteOpenKey(key); });
  }

 private:
  template <typename F>
  Status Time(Op op, F call) {
    const double start = Seconds();
    const Status status = call();
    seconds[op] += Seconds() - start;
    ++calls[op];
    return status;
  }
  tdx::reg::WindowsKeyStore inner_;
};

void Profile(int keys, bool chain) {
  TimedStore store;
  if (chain) {
    BuildChain(keys - 1);
  } else {
    BuildBushyTree(kSettingsRoot, keys);
  }
  const double start = Seconds();
  tdx::reg::DeleteKeyTree(store, tdx::reg::kHkeyCurrentUser, tdx::reg::kSettingsParentPath,
                          tdx::reg::kSettingsKeyName);
  const double total = Seconds() - start;
  double inCalls = 0;
  long allCalls = 0;
  std::printf("\nWhere the library's time goes: %d keys, %s, %.3f s in all (%.2f us per key)\n",
              keys, chain ? "chain" : "bushy", total, total * 1e6 / keys);
  std::printf("  %-18s %10s %10s %12s %8s\n", "call", "calls", "per key", "us per call", "share");
  for (int op = 0; op < TimedStore::kOps; ++op) {
    if (store.calls[static_cast<std::size_t>(op)] == 0) {
      continue;
    }
    const auto i = static_cast<std::size_t>(op);
    inCalls += store.seconds[i];
    allCalls += store.calls[i];
    std::printf("  %-18s %10ld %10.2f %12.2f %7.1f%%\n", TimedStore::kNames[i], store.calls[i],
                static_cast<double>(store.calls[i]) / keys,
                store.seconds[i] * 1e6 / static_cast<double>(store.calls[i]),
                100 * store.seconds[i] / total);
  }
  std::printf("  %-18s %10ld %10.2f %12s %7.1f%%\n", "all calls", allCalls,
              static_cast<double>(allCalls) / keys, "", 100 * inCalls / total);
  std::printf("  %-18s %10s %10s %12s %7.1f%%\n", "outside the calls", "", "", "",
              100 * (total - inCalls) / total);
}

// The deepest the library's recursion reaches into the stack on a tree, in bytes.
std::size_t WipeStack(int keys, bool chain) {
  constexpr std::size_t kWindow = 256 * 1024;  // well within the main thread's stack
  if (chain) {
    BuildChain(keys - 1);
  } else {
    BuildBushyTree(kSettingsRoot, keys);
  }
  tdx::bench::PaintStack(kWindow);
  DeleteByLibrary();
  return tdx::bench::StackTouched(kWindow);
}

// Opens a key of this name so that a trace of the server's requests can be cut at it.
void Mark(const char* text) { Opens(text, KEY_READ); }

int Run(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--one") == 0) {
    BuildBushyTree(kSettingsRoot, std::atoi(argv[3]));
    for (const Contender& c : kContenders) {
      if (std::strcmp(c.name, argv[2]) == 0) {
        Mark("TDX-BENCH-BEGIN");
        c.run();
        Mark("TDX-BENCH-END");
        return RootExists() ? 2 : 0;
      }
    }
    return 1;
  }
  const bool quick = argc == 2 && std::strcmp(argv[1], "--quick") == 0;

  SHDeleteKeyA(HKEY_CURRENT_USER, kSettingsRoot.c_str());
  const ChainLimit limit = ProbeChainLimit();
  std::printf(
      "Deepest chain an ANSI key path can name under this registry: %d levels of "
      "three-letter names below %s (%d keys), deepest path %zu bytes\n",
      limit.levels, kSettingsRoot.c_str(), limit.levels + 1, limit.pathBytes);

  // Rounds in multiples of four, so that each contender takes each place in the order alike.
  const std::vector<Case> cases = {{1000, false, quick ? 4 : 32},
                                   {10000, false, quick ? 4 : 8},
                                   {50000, false, 4},
                                   {limit.levels + 1, true, quick ? 8 : 200}};
  std::vector<std::vector<Round>> results;
  NoteCpu();
  for (const Case& c : cases) {
    const double start = Seconds();
    results.push_back(Measure(c));
    std::fprintf(stderr, "  measured %d keys, %s, %d rounds in %.0f s\n", c.keys,
                 c.chain ? "chain" : "bushy", c.rounds, Seconds() - start);
  }
  Report(cases, results);

  Profile(10000, false);
  Profile(limit.levels + 1, true);

  // The heap figures leave the recursion out: its frames are on the stack.
  const int levels = limit.levels + 1;
  const std::size_t chainStack = WipeStack(levels, true);
  std::printf(
      "\nThe library's stack: %zu bytes for a chain of %d levels (%.0f bytes a level), "
      "%zu bytes for 1,000 keys in 4 levels\n",
      chainStack, levels, static_cast<double>(chainStack) / levels, WipeStack(1000, false));
  NoteCpu();
  std::printf("\nThe client ran on CPU %s (as seen after every deletion)\n",
              CpuList(g_cpusSeen).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A failing registry call of the set-up says which it was and ends the run.
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
}
