// What DeleteFiles costs and reports while a host process exchanges the pattern's folder with a
// link to another folder over and over (renameat2 with RENAME_EXCHANGE), which no sharing of
// Wine's can stop. Each round makes 2,000 files in the folder and 2,000 of the same names in the
// other folder, starts the exchanges on the host after a delay that grows from round to round,
// deletes, stops the exchanges, and prints what went where and what was reported. Under Wine
// only; the host needs python3.
//   file_race_bench.exe [ROUNDS]   8 rounds unless given

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "file/LibFile.h"
#include "support/HostFiles.h"
#include "text/AnsiText.h"

namespace {

using namespace tdx;

constexpr int kFiles = 2000;

std::wstring TempFolder() {
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  return temp;
}

// Lines of a file that the host wrote, each a name or a number.
std::set<std::string> Lines(const std::wstring& path) {
  std::set<std::string> lines;
  std::ifstream in(ToAnsi(path));
  for (std::string line; std::getline(in, line);) {
    lines.insert(line);
  }
  return lines;
}

int Round(const std::wstring& dir, int delayMs) {
  const std::string host = test::HostPath(dir);
  const std::string in = "cd " + test::ShellQuoted(host) + " && ";
  test::RunOnHost("rm -rf " + test::ShellQuoted(host) + " && mkdir -p " + test::ShellQuoted(host) +
                  "/clean " + test::ShellQuoted(host) + "/outside && " + in +
                  "for i in $(seq 1000 " + std::to_string(999 + kFiles) +
                  "); do : > clean/f$i; : > outside/f$i; done && ln -s outside swap");
  {
    // The exchanges, until a file "stop" appears; the real folder is put back as clean.
    std::ofstream py(ToAnsi(dir + L"\\exchange.py"));
    py << "import ctypes, os, time\n"
          "libc = ctypes.CDLL(None, use_errno=True)\n"
          "time.sleep("
       << delayMs / 1000.0
       << ")\n"
          "n = 0\n"
          "while not os.path.exists('stop'):\n"
          "    libc.renameat2(-100, b'clean', -100, b'swap', 2)\n"
          "    n += 1\n"
          "if os.path.islink('clean'):\n"
          "    libc.renameat2(-100, b'clean', -100, b'swap', 2)\n"
          "open('swaps', 'w').write(str(n))\n";
  }
  test::RunOnHost(in + "(python3 exchange.py > /dev/null 2>&1 &)");
  const DWORD start = ::GetTickCount();
  const file::FileDeletion result = file::DeleteFiles(dir + L"\\clean\\*.*");
  const DWORD elapsed = ::GetTickCount() - start;
  test::RunOnHost(in + ": > stop && while ! test -e swaps; do sleep 0.05; done && " +
                  "ls clean > standing && ls outside > outside-left");

  std::set<std::string> reported;
  for (const file::FileNotDeleted& entry : result.notDeleted) {
    reported.insert(ToAnsi(entry.name));
  }
  const std::set<std::string> standing = Lines(dir + L"\\standing");
  int unreported = 0;  // files that stand and that the result does not name
  for (const std::string& name : standing) {
    unreported += reported.count(name) == 0 ? 1 : 0;
  }
  const int outsideGone = kFiles - static_cast<int>(Lines(dir + L"\\outside-left").size());
  const std::set<std::string> swaps = Lines(dir + L"\\swaps");
  std::printf("%8d %7s %6lu %9zu %9zu %10d %10d %8d %7s\n", delayMs,
              swaps.empty() ? "?" : swaps.begin()->c_str(), elapsed, kFiles - standing.size(),
              result.notDeleted.size(), unreported, outsideGone,
              static_cast<int>(result.listStatus), result.Complete() ? "yes" : "no");
  test::RemoveOnHost(dir);
  return outsideGone;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 8;
  std::printf(
      "%d files; the exchanges start after the delay; \"unreported\" counts files that "
      "stand and that the result does not name (with a listing status, those not "
      "tried)\n",
      kFiles);
  std::printf("%8s %7s %6s %9s %9s %10s %10s %8s %7s\n", "delay ms", "swaps", "ms", "deleted",
              "reported", "unreported", "outside", "list", "complete");
  int outside = 0;
  for (int round = 0; round < rounds; ++round) {
    outside += Round(TempFolder() + L"tdx-file-race", 10 * round);
  }
  std::printf("files outside deleted in all: %d\n", outside);
  return 0;
}
