# Sourced by the Wine benchmarks (bench/run-wine.sh, bench/startup/run-startup.sh): a throwaway
# prefix, and the CPU that the run's wineserver and every Wine process of it are pinned to.
#   TDX_BENCH_CPU=N pins to CPU N; otherwise the idlest CPU of a one-second sample is taken.
#
# Why one CPU: a Wine program waits on the wineserver for most of what it does. On two CPUs each
# request wakes the other CPU and then this one again, and those wake-ups, not the program, make
# most of its time and most of its noise; on one CPU the request is handed over directly.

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
pinned() { taskset -c "$cpu" "$@"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-bench.XXXXXX")
. scripts/run-env.sh
export WINEPREFIX="$work/prefix"
# The prefix's own server ends once the prefix is made (wine-prefix.sh waits for it). The one
# started here on the CPU serves every Wine process of the run, and they all inherit the CPU;
# wineserver returns once it is ready for them. Its trace, where asked for (-d1), goes to the
# file that $trace names.
start_server() {
  # Not 2>/dev/stderr: where stderr is a file, that opens it anew and cuts off what is written.
  if [ -n "${trace:-}" ]; then
    taskset -c "$cpu" wineserver -p "$@" 2>"$trace"
  else
    taskset -c "$cpu" wineserver -p "$@"
  fi
}
stop_server() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
}
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT
bash scripts/wine-prefix.sh "$WINEPREFIX"

# The machine, the pin and the load, as each benchmark's output begins.
print_machine() {
  echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc --all) CPUs" \
    "($(nproc) usable); $(wine --version); $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "Pinned: $1 and the wineserver on CPU $cpu ($why; ${cpu_share:-?} % busy then)," \
    "so that each request to the server is handed over on one CPU instead of waking another"
  echo "Load average at the start: $(load) (1, 5, 15 minutes)"
}
