#!/usr/bin/env bash
# Builds the start-up benchmark and runs it under Wine in a throwaway prefix on a virtual display,
# with every Wine process of the run and the wineserver pinned to one CPU:
#   bash bench/startup/run-startup.sh [ROUNDS]   to the first visible window, with the idle working
#                                               sets: TDXRegistryWipe.exe against an empty window,
#                                               against its window without its own checks (the
#                                               unchecked window), and that window against the
#                                               empty one;
#                                               then the stack protector's start: the family's
#                                               canary against GCC's libssp (to exit)
# The CPU and why one: bench/pinned-wine-env.sh. The X server (Xvfb) is not pinned.
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds="${1:-60}"
bash scripts/install-deps.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target startup_bench_all >/dev/null

. bench/pinned-wine-env.sh
# The contenders side by side, as a user would have them: each one alone in its folder.
for exe in build/win32/TDXRegistryWipe.exe build/win32/bench/startup/startup_*.exe; do
  mkdir -p "$work/$(basename "$exe" .exe)"
  cp "$exe" "$work/$(basename "$exe" .exe)/"
done
at() { echo "Z:$work/$1/$1.exe"; }

# With no window manager on the virtual display, Wine waits about two seconds at every close of a
# managed window; unmanaged, as the end-to-end tests make theirs, a round takes a quarter of the
# time and the times to the first window stay the same.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
wineserver -w
print_machine "every Wine process of the run"
start_server
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96 -noreset" taskset -c "$cpu" bash -c '
  wine "$0" --rounds "$1" "$2" "$3"
  wine "$0" --rounds "$1" "$2" "$4"
  wine "$0" --rounds "$1" "$4" "$3"
  wine "$0" --rounds "$1" --until exit "$5" "$6"
' "$(at startup_bench)" "$rounds" "$(at TDXRegistryWipe)" "$(at startup_empty_window)" \
  "$(at startup_unchecked_window)" "$(at startup_minimal)" "$(at startup_minimal_libssp)"
echo "Load average at the end: $(load)"
