// Start-up benchmark, run under Wine by run-startup.sh (on Windows it runs as it stands):
//   startup_bench [--rounds N] [--until window|exit] A.exe B.exe
// Starts A and B one after the other in each of N rounds (after one warm-up round that is not
// counted), the order turned from round to round, and times each from CreateProcess to its first
// visible top-level window, or to its exit. The ratio A/B is taken within each round, pair by
// pair, and shown as the median over the rounds with the smallest and largest (min-max), so that a
// busy spell of the machine falls on both sides of a ratio alike, and with the range that holds
// the median at 95 % confidence. For windows it also shows each program's working set once it is
// idle, and closes the window as its close box would.

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Spread.h"
#include "StartupRounds.h"
#include "support/TestHandles.h"

namespace {

using tdx::bench::Interval;
using tdx::bench::MedianInterval;
using tdx::bench::Rounds;
using tdx::bench::RunRounds;
using tdx::bench::Sample;
using tdx::bench::Spread;
using tdx::bench::SpreadOf;

struct WindowSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK MatchShown(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && ::IsWindowVisible(window) != FALSE) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

double Now() {
  LARGE_INTEGER counter{};
  LARGE_INTEGER frequency{};
  ::QueryPerformanceCounter(&counter);
  ::QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// One start of the program, in its own folder; nothing when it did not get as far.
std::optional<Sample> Start(const std::string& program, bool untilWindow) {
  std::string commandLine = "\"" + program + "\"";
  const std::string folder = program.substr(0, program.find_last_of("\\/") + 1);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // What the previous program's end set going (Wine's desktop process tidying its window away)
  // runs on the same CPU: it is let finish first.
  ::Sleep(300);
  const double begin = Now();
  if (::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &startup, &info) == 0) {
    std::fprintf(stderr, "cannot start %s: %lu\n", program.c_str(), ::GetLastError());
    return std::nullopt;
  }
  const tdx::UniqueKernelHandle process(info.hProcess);
  tdx::UniqueKernelHandle(info.hThread).reset();  // the thread's handle is not needed
  std::optional<Sample> sample;
  if (!untilWindow) {
    if (::WaitForSingleObject(info.hProcess, 30000) == WAIT_OBJECT_0) {
      sample = Sample{Now() - begin, 0};
    }
  } else {
    // Polled every millisecond, alike for both programs: the poll itself must not keep the
    // one CPU from the program it waits for.
    WindowSearch search{info.dwProcessId, nullptr};
    while (search.found == nullptr && Now() - begin < 30000 &&
           ::WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
      ::EnumWindows(&MatchShown, reinterpret_cast<LPARAM>(&search));
      if (search.found == nullptr) {
        ::Sleep(1);
      }
    }
    if (search.found != nullptr) {
      sample = Sample{Now() - begin, 0};
      // Idle: waiting for input, and a while later, so that what start-up set going is done.
      ::WaitForInputIdle(info.hProcess, 5000);
      ::Sleep(300);
      PROCESS_MEMORY_COUNTERS memory{};
      memory.cb = sizeof memory;
      if (::GetProcessMemoryInfo(info.hProcess, &memory, sizeof memory) != FALSE) {
        sample->workingSetMb = static_cast<double>(memory.WorkingSetSize) / (1024.0 * 1024.0);
      }
      ::PostMessageA(search.found, WM_CLOSE, 0, 0);
    }
    if (::WaitForSingleObject(info.hProcess, 10000) != WAIT_OBJECT_0) {
      ::TerminateProcess(info.hProcess, 1);
      ::WaitForSingleObject(info.hProcess, INFINITE);
    }
  }
  return sample;
}

std::string Name(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  bool untilWindow = true;
  std::vector<std::string> programs;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--until") == 0 && i + 1 < argc) {
      untilWindow = std::strcmp(argv[++i], "exit") != 0;
    } else {
      programs.emplace_back(argv[i]);
    }
  }
  if (programs.size() != 2) {
    std::fprintf(stderr, "usage: startup_bench [--rounds N] [--until window|exit] A.exe B.exe\n");
    return 2;
  }
  const Rounds done = RunRounds(rounds, [&](int program) {
    return Start(programs[static_cast<std::size_t>(program)], untilWindow);
  });
  if (done.failedRound >= 0) {
    std::fprintf(stderr, "round %d: a program did not get as far\n", done.failedRound);
    return 1;
  }
  std::printf(
      "Start-up, from CreateProcess to the %s, %d rounds after a warm-up, order turned "
      "each round; median (min-max) over the rounds\n",
      untilWindow ? "first visible window" : "exit", rounds);
  for (int i = 0; i < 2; ++i) {
    std::vector<double> times;
    std::vector<double> sets;
    for (const Sample& sample : done.samples[i]) {
      times.push_back(sample.milliseconds);
      sets.push_back(sample.workingSetMb);
    }
    const Spread time = SpreadOf(times);
    std::printf("  %-24s %7.1f ms (%.1f-%.1f)", Name(programs[static_cast<std::size_t>(i)]).c_str(),
                time.median, time.min, time.max);
    if (untilWindow) {
      const Spread set = SpreadOf(sets);
      std::printf("   idle working set %.2f MB (%.2f-%.2f)", set.median, set.min, set.max);
    }
    std::printf("\n");
  }
  const Spread ratio = SpreadOf(done.ratios);
  const Interval likely = MedianInterval(done.ratios);
  std::printf("  %s / %s, pair by pair: %.3f (%.3f-%.3f); the median within %.3f-%.3f at 95 %%\n",
              Name(programs[0]).c_str(), Name(programs[1]).c_str(), ratio.median, ratio.min,
              ratio.max, likely.low, likely.high);
  return 0;
}
