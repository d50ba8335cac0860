#!/usr/bin/env bash
# scripts/wine-run.sh over a real Windows test program under real Wine:
# - Wine's own services run apart: none of them writes to the run's error stream;
# - when Wine's process then dies of a segmentation fault, as Wine 8.0's sometimes does once the
#   program has ended, the run passes when every case passed, and fails when one did not.
#   $1 scripts/wine-run.sh  $2 the test program (PassingCases.cpp)
set -euo pipefail
runner=$1
program=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-wine-run-real-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/scripts/expect-run.sh
. "$(dirname "$0")/expect-run.sh"
mkdir "$work/bin"
# The stand-in runs Wine as it is, then, for the program, notes which of the prefix's Wine
# processes share its error stream and dies of SIGSEGV.
cat >"$work/bin/wine" <<'WINE'
#!/usr/bin/env bash
[ "$1" != cmd ] || exec "$REAL_WINE" "$@"
"$REAL_WINE" "$@" || true
mine=$(readlink /proc/$$/fd/2)
for p in /proc/[0-9]*; do
  tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
  name=$(tr '\0' ' ' <"$p/cmdline" 2>/dev/null) || continue
  [ "$(readlink "$p/fd/2" 2>/dev/null)" = "$mine" ] && where=shared || where=apart
  echo "$where $name" >>"$PROCESS_REPORT"
done
ulimit -c 0
kill -SEGV $$
WINE
chmod +x "$work/bin/wine"
export REAL_WINE
REAL_WINE=$(command -v wine)

# name | the program's environment | expected status | whether Wine's crash is reported
for c in "every case passed|TDX_PASS=1|0|yes" "a case failed|TDX_FAIL_CASE=1|139|no"; do
  IFS='|' read -r name setting expected reported <<<"$c"
  report="$work/processes-${setting%%=*}"
  expect_run "$name" "$expected" "$reported" env PATH="$work/bin:$PATH" PROCESS_REPORT="$report" \
    "$setting" bash "$runner" "$program"
  if ! grep -q 'winedevice\.exe' "$report" || grep '^shared .*\\windows\\system32\\' "$report"; then
    echo "FAILED: $name: Wine's services share the run's error stream, or were not found:"
    sed 's/^/    /' "$report"
    failures=$((failures + 1))
  else
    echo "ok: $name: Wine's services write apart"
  fi
done
[ "$failures" = 0 ]
