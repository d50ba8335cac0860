#!/usr/bin/env bash
# Builds the Windows benchmark and runs it under Wine in a throwaway prefix, with the benchmark
# and the wineserver pinned to one CPU:
#   bash bench/run-wine.sh           the table of ratios and times, and the library's call profile
#   bash bench/run-wine.sh --quick   four rounds a size (eight for the chain), a smoke run
#   bash bench/run-wine.sh --calls   wineserver requests per key of each contender (1,000 keys)
# TDX_BENCH_CPU=N pins to CPU N; otherwise the idlest CPU of a one-second sample is taken.
#
# Why one CPU: every registry call is a request to the wineserver, and the client waits for the
# answer. On two CPUs each request wakes the other CPU and then this one again, and those
# wake-ups, not the registry, make most of its time and most of its noise; on one CPU the
# request is handed over directly.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target wipe_bench >/dev/null

# Per CPU this process may use: the share of the last second that it was busy, in percent.
cpu_busy() {
  local allowed
  allowed=$(taskset -pc $$ | sed 's/.*: //')
  { grep '^cpu[0-9]' /proc/stat; sleep 1; echo next; grep '^cpu[0-9]' /proc/stat; } | awk -v allowed="$allowed" '
    BEGIN {
      n = split(allowed, parts, ",")
      for (i = 1; i <= n; i++) {
        if (split(parts[i], r, "-") == 2) { for (c = r[1]; c <= r[2]; c++) ok[c] = 1 } else ok[parts[i]] = 1
      }
    }
    /^next/ { second = 1; next }
    {
      cpu = substr($1, 4); total = 0
      for (i = 2; i <= NF; i++) total += $i
      idle = $5 + $6
      if (second) { dt = total - t[cpu]; if (ok[cpu] && dt > 0) printf "%d %.0f\n", cpu, 100 * (1 - (idle - w[cpu]) / dt) }
      else { t[cpu] = total; w[cpu] = idle }
    }'
}

busy=$(cpu_busy)
if [ -n "${TDX_BENCH_CPU:-}" ]; then
  cpu=$TDX_BENCH_CPU
  why="set by TDX_BENCH_CPU"
else
  cpu=$(sort -k2,2n -k1,1n <<<"$busy" | head -n1 | cut -d' ' -f1)
  why="the idlest of a one-second sample"
fi
cpu_share=$(awk -v c="$cpu" '$1 == c { print $2 }' <<<"$busy")
load() { cut -d' ' -f1-3 /proc/loadavg; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-bench.XXXXXX")
. scripts/run-env.sh
export WINEPREFIX="$work/prefix"
# The prefix's own server ends once the prefix is made (wine-prefix.sh waits for it). The one
# started here on the CPU serves every Wine process of the run, and they all inherit the CPU;
# wineserver returns once it is ready for them. Its trace, where asked for (-d1), goes to the
# file that $trace names.
start_server() {
  taskset -c "$cpu" wineserver -p "$@" 2>"${trace:-/dev/stderr}"
}
stop_server() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
}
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
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT
bash scripts/wine-prefix.sh "$WINEPREFIX"
pinned() { taskset -c "$cpu" "$@"; }
exe=build/win32/bench/wipe_bench.exe

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc --all) CPUs" \
  "($(nproc) usable); $(wine --version); $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "Pinned: the benchmark and the wineserver on CPU $cpu ($why; ${cpu_share:-?} % busy then)," \
  "so that each request to the server is handed over on one CPU instead of waking another"
echo "Load average at the start: $(load) (1, 5, 15 minutes)"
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
