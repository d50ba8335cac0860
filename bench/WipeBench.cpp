// Times the wipe against the platform's own tree deletions on the real registry:
//   wipe           tdx::reg::DeleteKeyTree over WindowsKeyStore
//   RegDeleteTree  RegDeleteTreeA on the root's handle, then RegDeleteKeyA of the root
//   SHDeleteKey    SHDeleteKeyA (shlwapi)
// Each contender gets the same tree built afresh (one string value in each key) under
// HKCU\Software\Tandrel; the contenders take turns in a rotating order, and the table shows the
// median of each with the spread (fastest and slowest repetition) beneath. A second pass counts
// and times the wipe's registry calls to show where its time goes. Run it through
// bench/run-wine.sh, which gives it a throwaway Wine prefix.
//   wipe_bench.exe [--quick]     --quick: three repetitions a size, for a smoke run
//   wipe_bench.exe --mark TEXT   opens a key named TEXT (for bench/run-wine.sh --calls)
//   wipe_bench.exe --one CONTENDER KEYS   builds one bushy tree and deletes it once

#include <shlwapi.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "StackHighWater.h"
#include "error/RaisedError.h"
#include "registry/LibRegistry.h"
#include "registry/WindowsKeyStore.h"
#include "support/TestRegistry.h"

namespace {

using tdx::test::BuildBushyTree;
using tdx::test::Check;
using tdx::test::CreateWithValue;

constexpr const char* kRootPath = "Software\\Tandrel";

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
  HKEY key = CreateWithValue(HKEY_CURRENT_USER, kRootPath);
  for (int level = 1; level <= levels; ++level) {
    HKEY next = CreateWithValue(key, ChainName(level).c_str());
    RegCloseKey(key);
    key = next;
  }
  RegCloseKey(key);
}

bool RootExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kRootPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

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
  std::string path = kRootPath;
  for (int level = 1; level <= kProbe; ++level) {
    path.append("\\").append(ChainName(level));
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
      break;
    }
    RegCloseKey(key);
    limit.levels = level;
    limit.pathBytes = path.size();
  }
  Check(static_cast<LONG>(SHDeleteKeyA(HKEY_CURRENT_USER, kRootPath)), "SHDeleteKeyA");
  return limit;
}

// The three ways to delete the tree at HKCU\Software\Tandrel.
void DeleteByWipe() {
  static tdx::reg::WindowsKeyStore store;
  try {
    tdx::reg::DeleteKeyTree(store, tdx::reg::kHkeyCurrentUser, L"Software", L"Tandrel");
  } catch (const tdx::RaisedError& error) {
    std::fprintf(stderr, "the wipe failed: %ld %ls\n", static_cast<long>(error.Number),
                 error.Description.c_str());
    std::exit(2);
  }
}

void DeleteByRegDeleteTree() {
  HKEY root = nullptr;
  Check(RegOpenKeyExA(HKEY_CURRENT_USER, kRootPath, 0, KEY_ALL_ACCESS, &root), "RegOpenKeyExA");
  Check(RegDeleteTreeA(root, nullptr), "RegDeleteTreeA");
  RegCloseKey(root);
  Check(RegDeleteKeyA(HKEY_CURRENT_USER, kRootPath), "RegDeleteKeyA");
}

void DeleteBySHDeleteKey() {
  Check(static_cast<LONG>(SHDeleteKeyA(HKEY_CURRENT_USER, kRootPath)), "SHDeleteKeyA");
}

struct Contender {
  const char* name;
  void (*run)();
};
constexpr std::array<Contender, 3> kContenders = {{{"wipe", DeleteByWipe},
                                                   {"RegDeleteTree", DeleteByRegDeleteTree},
                                                   {"SHDeleteKey", DeleteBySHDeleteKey}}};

// The median of a contender's repetitions and their spread.
struct Times {
  double median = 0;
  double min = 0;
  double max = 0;
};

Times Summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return {n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

struct Row {
  int keys;
  const char* shape;
  int reps;
  std::array<Times, 3> times;
};

Row Measure(int keys, bool chain, int reps) {
  std::array<std::vector<double>, 3> times;
  for (int rep = 0; rep < reps; ++rep) {
    for (std::size_t turn = 0; turn < kContenders.size(); ++turn) {
      const std::size_t c = (turn + static_cast<std::size_t>(rep)) % kContenders.size();
      if (chain) {
        BuildChain(keys - 1);
      } else {
        BuildBushyTree(kRootPath, keys);
      }
      const double start = Seconds();
      kContenders[c].run();
      times[c].push_back(Seconds() - start);
      if (RootExists()) {
        std::fprintf(stderr, "%s left the tree behind\n", kContenders[c].name);
        std::exit(2);
      }
    }
  }
  Row row{keys, chain ? "chain" : "bushy", reps, {}};
  for (std::size_t c = 0; c < kContenders.size(); ++c) {
    row.times[c] = Summarise(times[c]);
  }
  return row;
}

// The wipe's own registry calls, counted and timed one by one.
class TimedStore final : public tdx::reg::KeyStore {
 public:
  enum Op { Open, Create, Close, Delete, QueryInfo, Enum, QueryValue, SetValue, DeleteOpen, kOps };
  static constexpr std::array<const char*, kOps> kNames = {
      "RegOpenKeyExA", "RegCreateKeyExA",  "RegCloseKey",    "RegDeleteKeyA", "RegQueryInfoKeyA",
      "RegEnumKeyExA", "RegQueryValueExA", "RegSetValueExA", "NtDeleteKey"};

  std::array<long, kOps> calls{};
  std::array<double, kOps> seconds{};

  using Status = tdx::reg::Status;
  using KeyHandle = tdx::reg::KeyHandle;

  Status OpenKeyEx(KeyHandle root, const std::string& path, std::uint32_t options,
                   tdx::reg::AccessMask access, KeyHandle& key) override {
    return Time(Open, [&] { return inner_.OpenKeyEx(root, path, options, access, key); });
  }
  Status CreateKeyEx(KeyHandle root, const std::string& path, const std::string& keyClass,
                     std::uint32_t options, tdx::reg::AccessMask access, KeyHandle& key,
                     std::uint32_t& disposition) override {
    return Time(Create, [&] {
      return inner_.CreateKeyEx(root, path, keyClass, options, access, key, disposition);
    });
  }
  Status CloseKey(KeyHandle key) noexcept override {
    const double start = Seconds();
    const Status status = inner_.CloseKey(key);
    seconds[Close] += Seconds() - start;
    ++calls[Close];
    return status;
  }
  Status DeleteKey(KeyHandle parent, const std::string& name) override {
    return Time(Delete, [&] { return inner_.DeleteKey(parent, name); });
  }
  Status QueryInfoKey(KeyHandle key, tdx::reg::KeyInfo& info) override {
    return Time(QueryInfo, [&] { return inner_.QueryInfoKey(key, info); });
  }
  Status EnumKeyEx(KeyHandle key, std::uint32_t index, char* name,
                   std::uint32_t& nameLength) override {
    return Time(Enum, [&] { return inner_.EnumKeyEx(key, index, name, nameLength); });
  }
  Status QueryValueEx(KeyHandle key, const std::string& valueName, std::uint32_t& type,
                      unsigned char* data, std::uint32_t& count) override {
    return Time(QueryValue, [&] { return inner_.QueryValueEx(key, valueName, type, data, count); });
  }
  Status SetValueEx(KeyHandle key, const std::string& valueName, std::uint32_t type,
                    const unsigned char* data, std::uint32_t count) override {
    return Time(SetValue, [&] { return inner_.SetValueEx(key, valueName, type, data, count); });
  }
  Status DeleteOpenKey(KeyHandle key) override {
    return Time(DeleteOpen, [&] { return inner_.DeleteOpenKey(key); });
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
    BuildBushyTree(kRootPath, keys);
  }
  const double start = Seconds();
  tdx::reg::DeleteKeyTree(store, tdx::reg::kHkeyCurrentUser, L"Software", L"Tandrel");
  const double total = Seconds() - start;
  double inCalls = 0;
  long allCalls = 0;
  std::printf("\nWhere the wipe's time goes: %d keys, %s, %.3f s in all (%.2f us per key)\n", keys,
              chain ? "chain" : "bushy", total, total * 1e6 / keys);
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

// The deepest the wipe's recursion reaches into the stack on a tree, in bytes.
std::size_t WipeStack(int keys, bool chain) {
  constexpr std::size_t kWindow = 256 * 1024;  // well within the main thread's stack
  if (chain) {
    BuildChain(keys - 1);
  } else {
    BuildBushyTree(kRootPath, keys);
  }
  tdx::bench::PaintStack(kWindow);
  DeleteByWipe();
  return tdx::bench::StackTouched(kWindow);
}

// Opens a key of this name so that a trace of the server's requests can be cut at it.
void Mark(const char* text) {
  HKEY key = nullptr;
  RegOpenKeyExA(HKEY_CURRENT_USER, text, 0, KEY_READ, &key);
  if (key != nullptr) {
    RegCloseKey(key);
  }
}

int Run(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--mark") == 0) {
    Mark(argv[2]);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--one") == 0) {
    BuildBushyTree(kRootPath, std::atoi(argv[3]));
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

  SHDeleteKeyA(HKEY_CURRENT_USER, kRootPath);
  const ChainLimit limit = ProbeChainLimit();
  std::printf(
      "Deepest chain an ANSI key path can name under this registry: %d levels of "
      "three-letter names below %s (%d keys), deepest path %zu bytes\n",
      limit.levels, kRootPath, limit.levels + 1, limit.pathBytes);

  struct Case {
    int keys;
    bool chain;
    int reps;
  };
  // At least three repetitions everywhere, so that each contender takes each place in the order.
  const std::vector<Case> cases = {{1000, false, quick ? 3 : 15},
                                   {10000, false, quick ? 3 : 7},
                                   {50000, false, quick ? 3 : 5},
                                   {limit.levels + 1, true, quick ? 5 : 101}};
  std::vector<Row> rows;
  for (const Case& c : cases) {
    rows.push_back(Measure(c.keys, c.chain, c.reps));
    std::fprintf(stderr, "  measured %d keys, %s, %d repetitions\n", c.keys,
                 c.chain ? "chain" : "bushy", c.reps);
  }

  std::printf("\nMedians of each contender's repetitions in seconds, the spread (min-max) below\n");
  std::printf("%7s  %-6s %4s %19s %19s %19s %10s %12s %12s\n", "keys", "shape", "reps", "wipe",
              "RegDeleteTree", "SHDeleteKey", "wipe/best", "wipe us/key", "best us/key");
  for (const Row& r : rows) {
    const double best = std::min(r.times[1].median, r.times[2].median);
    std::printf("%7d  %-6s %4d %19.5f %19.5f %19.5f %9.2fx %12.2f %12.2f\n", r.keys, r.shape,
                r.reps, r.times[0].median, r.times[1].median, r.times[2].median,
                r.times[0].median / best, r.times[0].median * 1e6 / r.keys, best * 1e6 / r.keys);
    std::printf("%7s  %-6s %4s", "", "", "");
    for (const Times& t : r.times) {
      std::printf("   %8.5f-%8.5f", t.min, t.max);
    }
    std::printf("\n");
  }
  // Growth of the time per key from 1,000 to 50,000 keys, for the wipe and for the fastest of
  // the platform's deletions, whose registry is the same size.
  const auto perKey = [](const Row& r, bool wipe) {
    return (wipe ? r.times[0].median : std::min(r.times[1].median, r.times[2].median)) / r.keys;
  };
  std::printf(
      "\nper-key time, 50,000 keys against 1,000 keys: wipe %.2fx, best of the platform %.2fx\n",
      perKey(rows[2], true) / perKey(rows[0], true),
      perKey(rows[2], false) / perKey(rows[0], false));

  Profile(10000, false);
  Profile(limit.levels + 1, true);

  // The heap figures leave the recursion out: its frames are on the stack.
  const int levels = limit.levels + 1;
  const std::size_t chainStack = WipeStack(levels, true);
  std::printf(
      "\nThe wipe's stack: %zu bytes for a chain of %d levels (%.0f bytes a level), "
      "%zu bytes for 1,000 keys in 4 levels\n",
      chainStack, levels, static_cast<double>(chainStack) / levels, WipeStack(1000, false));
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
