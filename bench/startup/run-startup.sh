#!/usr/bin/env bash
# Builds the start-up benchmark and runs it under Wine in a throwaway prefix on a virtual display,
# with every Wine process of the run and the wineserver pinned to one CPU:
#   bash bench/startup/run-startup.sh [ROUNDS]   TDXRegistryWipe.exe against an empty window (to
#                                               the first visible window, with the idle working
#                                               sets), then the stack protector's start: the
#                                               family's canary against GCC's libssp (to exit)
# TDX_BENCH_CPU=N pins to CPU N; otherwise to the last CPU this shell may use.
#
# Why one CPU: a Wine program waits on the wineserver for most of its start-up; on two CPUs each
# request wakes the other CPU and then this one again, and those wake-ups, not the program, make
# most of the time and its noise. The X server (Xvfb) is not pinned.
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds="${1:-15}"
bash scripts/install-deps.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target startup_bench_all >/dev/null

cpu="${TDX_BENCH_CPU:-$(taskset -pc $$ | sed 's/.*[,-]//')}"
work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-startup.XXXXXX")
. scripts/run-env.sh
export WINEPREFIX="$work/prefix"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
bash scripts/wine-prefix.sh "$WINEPREFIX"
# The contenders side by side, as a user would have them: each one alone in its folder.
for exe in build/win32/TDXRegistryWipe.exe build/win32/bench/startup/startup_*.exe; do
  mkdir -p "$work/$(basename "$exe" .exe)"
  cp "$exe" "$work/$(basename "$exe" .exe)/"
done
at() { echo "Z:$work/$1/$1.exe"; }

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc --all) CPUs" \
  "($(nproc) usable); $(wine --version); $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "Pinned: every Wine process of the run and the wineserver on CPU $cpu"
echo "Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 minutes)"
# The server started here serves every Wine process of the run, and they all inherit the CPU.
taskset -c "$cpu" wineserver -p
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" taskset -c "$cpu" bash -c '
  wine "$0" --rounds "$1" "$2" "$3"
  wine "$0" --rounds "$1" --until exit "$4" "$5"
' "$(at startup_bench)" "$rounds" "$(at TDXRegistryWipe)" "$(at startup_empty_window)" \
  "$(at startup_minimal)" "$(at startup_minimal_libssp)"
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
