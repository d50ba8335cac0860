// The wipe over the in-memory store at scale: time per key and the memory the wipe itself holds.
// A global operator new hook tags every block with the epoch of its allocation, so the wipe's
// own live bytes (recursion, paths, handles) are told apart from the store's nodes, which the
// wipe frees as it goes. Counters:
//   ns/key      wall time of the wipe per key
//   wipe_peak   the most bytes that the wipe's own allocations held at once
//   allocs/key  allocations made during the wipe, per key
//   store/key   bytes of the store per key before the wipe (its nodes, names and values)
//   left        bytes the wipe left allocated afterwards (0 when nothing leaks)
//   stack       the deepest the wipe's recursion reached into the stack, in bytes: the stack is
//               painted with a pattern before the wipe and read back after it
//   stack/level stack divided by the levels of the tree (the root's included)
// wipe_peak counts the heap only; the recursion's frames are the stack figures.
// Figures are meaningful from an optimised build without sanitizers (the bench-native preset);
// each case runs three times: the median is the figure to read, min and max give the spread.

#include <benchmark/benchmark.h>

#include <algorithm>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "StackHighWater.h"
#include "error/RaisedError.h"
#include "memory_store/MemoryKeyStore.h"
#include "registry/LibRegistry.h"

namespace {

struct alignas(std::max_align_t) Header {
  std::size_t size;
  std::size_t epoch;
};

std::size_t g_epoch = 1;     // blocks of the current wipe carry this epoch
std::size_t g_live = 0;      // all live bytes
std::size_t g_wipeLive = 0;  // live bytes allocated during the current wipe
std::size_t g_wipePeak = 0;
std::size_t g_allocations = 0;  // allocations made during the current wipe
bool g_inWipe = false;

void* Allocate(std::size_t size) {
  void* raw = std::malloc(sizeof(Header) + size);
  if (raw == nullptr) {
    throw std::bad_alloc();
  }
  auto* header = static_cast<Header*>(raw);
  header->size = size;
  header->epoch = g_inWipe ? g_epoch : 0;
  g_live += size;
  if (g_inWipe) {
    g_wipeLive += size;
    ++g_allocations;
    if (g_wipeLive > g_wipePeak) {
      g_wipePeak = g_wipeLive;
    }
  }
  return header + 1;
}

void Release(void* block) noexcept {
  if (block == nullptr) {
    return;
  }
  Header* header = static_cast<Header*>(block) - 1;
  g_live -= header->size;
  if (header->epoch == g_epoch && header->epoch != 0) {
    g_wipeLive -= header->size;
  }
  std::free(header);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { Release(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { Release(block); }

namespace {

using tdx::reg::MemoryKeyStore;

// Painted below the benchmark's frame before each wipe; within Linux's 8 MB main stack.
constexpr std::size_t kStackWindow = std::size_t{6} << 20;

// A tree of `keys` keys, the root included, ten children to a key, filled level by level, with
// one string value in each key. Returns its depth below the root.
int BuildBushy(MemoryKeyStore& store, long keys) {
  std::vector<std::string> paths;
  paths.reserve(static_cast<std::size_t>(keys));
  paths.emplace_back("Software\\Tandrel");
  int depth = 0;
  for (long i = 1; i < keys; ++i) {
    const std::string& parent = paths[static_cast<std::size_t>((i - 1) / 10)];
    paths.push_back(parent + "\\k" + std::to_string((i - 1) % 10));
    depth = static_cast<int>(std::count(paths.back().begin(), paths.back().end(), '\\')) - 1;
  }
  for (const std::string& path : paths) {
    store.AddValue(path, "Value", tdx::reg::kRegSz, std::string("some setting\0", 13));
  }
  return depth;
}

int BuildChain(MemoryKeyStore& store, long keys) {
  std::string path = "Software\\Tandrel";
  for (long i = 0; i < keys; ++i) {
    if (i > 0) {
      path += "\\k";
    }
    store.AddValue(path, "Value", tdx::reg::kRegSz, std::string("some setting\0", 13));
  }
  return static_cast<int>(keys - 1);
}

void Wipe(benchmark::State& state, bool chain) {
  const long keys = state.range(0);
  double seconds = 0;
  std::size_t peak = 0;
  std::size_t allocations = 0;
  std::size_t storeBytes = 0;
  std::size_t left = 0;
  std::size_t stack = 0;
  int depth = 0;
  for (auto _ : state) {
    const std::size_t empty = g_live;
    auto store = std::make_unique<MemoryKeyStore>();
    store->SetRecording(false);
    depth = chain ? BuildChain(*store, keys) : BuildBushy(*store, keys);
    const std::size_t before = g_live;
    storeBytes = before - empty;

    ++g_epoch;
    g_wipeLive = 0;
    g_wipePeak = 0;
    g_allocations = 0;
    g_inWipe = true;
    const auto start = std::chrono::steady_clock::now();
    tdx::reg::DeleteKeyTree(*store, tdx::reg::kHkeyCurrentUser, L"Software", L"Tandrel");
    const auto stop = std::chrono::steady_clock::now();
    g_inWipe = false;

    const double elapsed = std::chrono::duration<double>(stop - start).count();
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    peak = std::max(peak, g_wipePeak);
    allocations += g_allocations;
    left = g_wipeLive;
    if (store->Exists("Software\\Tandrel") || store->OpenHandles() != 0) {
      state.SkipWithError("the wipe left keys or handles behind");
    }
    store.reset();
  }
  // The stack is measured on one more wipe, untimed: painting it would evict the caches
  // before the timed ones.
  {
    auto store = std::make_unique<MemoryKeyStore>();
    store->SetRecording(false);
    chain ? BuildChain(*store, keys) : BuildBushy(*store, keys);
    tdx::bench::PaintStack(kStackWindow);
    tdx::reg::DeleteKeyTree(*store, tdx::reg::kHkeyCurrentUser, L"Software", L"Tandrel");
    stack = tdx::bench::StackTouched(kStackWindow);
  }
  const auto iterations = static_cast<double>(state.iterations());
  const auto k = static_cast<double>(keys);
  state.counters["depth"] = depth;
  state.counters["ns/key"] = seconds * 1e9 / (iterations * k);
  state.counters["wipe_peak"] = benchmark::Counter(
      static_cast<double>(peak), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
  state.counters["allocs/key"] = static_cast<double>(allocations) / (iterations * k);
  state.counters["store/key"] = static_cast<double>(storeBytes) / k;
  state.counters["left"] = static_cast<double>(left);
  state.counters["stack"] = static_cast<double>(stack);
  state.counters["stack/level"] = static_cast<double>(stack) / (depth + 1);
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Each case three times, reported as its median with the spread (min and max) beside it.
void Reported(benchmark::internal::Benchmark* bench) {
  bench->UseManualTime()
      ->Repetitions(3)
      ->ComputeStatistics("min", Min)
      ->ComputeStatistics("max", Max)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMillisecond);
}

void WipeBushy(benchmark::State& state) { Wipe(state, false); }
void WipeChain(benchmark::State& state) { Wipe(state, true); }

}  // namespace

BENCHMARK(WipeBushy)->ArgName("keys")->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Apply(
    Reported);
// A single chain: the recursion is as deep as the tree is large.
BENCHMARK(WipeChain)->ArgName("keys")->Arg(10)->Arg(100)->Arg(1000)->Arg(3000)->Apply(Reported);

BENCHMARK_MAIN();
