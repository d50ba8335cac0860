#!/usr/bin/env bash
# Builds the Windows benchmark and runs it under Wine in a throwaway prefix:
#   bash bench/run-wine.sh           the table of medians and the wipe's call profile
#   bash bench/run-wine.sh --quick   three repetitions a size (five for the chain), a smoke run
#   bash bench/run-wine.sh --calls   wineserver requests per key of each contender (1,000 keys)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target wipe_bench >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-bench.XXXXXX")
. scripts/run-env.sh
export WINEPREFIX="$work/prefix"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
bash scripts/wine-prefix.sh "$WINEPREFIX"
exe=build/win32/bench/wipe_bench.exe

echo "Machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'); $(wine --version)"
if [ "${1:-}" = "--calls" ]; then
  # Every wineserver request between the two marks, counted by kind, per key deleted (the trace
  # shows each request twice, as sent and as answered; only the requests are counted).
  keys=1000
  for contender in wipe RegDeleteTree SHDeleteKey; do
    WINEDEBUG=+server wine "$exe" --one "$contender" "$keys" 2>"$work/trace" >/dev/null
    wineserver -w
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
wine "$exe" "$@"
wineserver -w
