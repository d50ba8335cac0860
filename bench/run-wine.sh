#!/usr/bin/env bash
# Builds the Windows benchmark and runs it under Wine in a throwaway prefix, with the benchmark
# and the wineserver pinned to one CPU:
#   bash bench/run-wine.sh           the table of ratios and times, and the library's call profile
#   bash bench/run-wine.sh --quick   four rounds a size (eight for the chain), a smoke run
#   bash bench/run-wine.sh --calls   wineserver requests per key of each contender (1,000 keys)
# The CPU and why one: bench/pinned-wine-env.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target wipe_bench >/dev/null

. bench/pinned-wine-env.sh
# The CPUs that this prefix's wineserver may run on.
server_cpus() {
  local p
  for p in /proc/[0-9]*; do
    if [[ "$(readlink "$p/exe" 2>/dev/null)" == */wineserver* ]] &&
      grep -qzxF "WINEPREFIX=$WINEPREFIX" "$p/environ" 2>/dev/null; then
      taskset -pc "${p#/proc/}" | sed 's/.*: //'
    fi
  done
}
exe=build/win32/bench/wipe_bench.exe

print_machine "the benchmark"
if [ "${1:-}" = "--calls" ]; then
  # Every wineserver request between the two marks, counted by kind, per key deleted (the trace
  # shows each request twice, as sent and as answered; only the requests are counted).
  keys=1000
  trace="$work/trace"
  for contender in library sequence RegDeleteTree SHDeleteKey; do
    start_server -d1
    pinned wine "$exe" --one "$contender" "$keys" >/dev/null
    stop_server
    echo "$contender: wineserver requests per key ($keys keys, bushy)"
    awk -v keys="$keys" '
      /TDX-BENCH-BEGIN/ { on = 1; next }
      /TDX-BENCH-END/ { on = 0 }
      on && !/\) = / && match($0, /: [a-z_]+\(/) { n[substr($0, RSTART + 2, RLENGTH - 3)]++; all++ }
      END { for (k in n) printf "  %-24s %8.2f\n", k, n[k] / keys; printf "  %-24s %8.2f\n", "all", all / keys }
    ' "$work/trace" | sort -k2 -rn
  done
  exit 0
fi
start_server
pinned wine "$exe" "$@"
echo "Load average at the end: $(load); the wineserver on CPU $(server_cpus)"
