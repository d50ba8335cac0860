#!/usr/bin/env bash
# Fuzzes the wipe, or the settings (TARGET settings_fuzz), for a given time (default 600 s) on all
# cores but one (FUZZ_JOBS to change):
#   bash fuzz/run.sh [SECONDS] [TARGET]
# New inputs collect in build/native/fuzz/corpus-work (settings-corpus-work); a finding is written
# to build/native/fuzz/findings/ and stops the run with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
target="${2:-wipe_fuzz}"
case "$target" in
  wipe_fuzz) work=corpus-work seeds=fuzz/corpus ;;
  settings_fuzz) work=settings-corpus-work seeds=fuzz/settings-corpus ;;
  *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh --native-only
cmake --preset native >/dev/null
cmake --build --preset native --target "$target"
out=build/native/fuzz
mkdir -p "$out/$work" "$out/findings"
jobs="${FUZZ_JOBS:-$(( $(nproc) > 1 ? $(nproc) - 1 : 1 ))}"
. scripts/run-env.sh
"$out/$target" -max_total_time="$seconds" \
  -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -fork="$jobs" -ignore_crashes=0 \
  -artifact_prefix="$out/findings/" "$out/$work" "$seeds"
