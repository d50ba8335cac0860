#!/usr/bin/env bash
# scripts/wine-run.sh's exit status for each way a test program can end, with a stand-in for
# wine that prints a given output and ends with a given status: only Wine's crash (139) after a
# summary in which every case passed becomes 0, and it says so; a Windows process that went to
# Wine's debugger fails the run even where Wine gives 0.
set -euo pipefail
runner="$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-run.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-wine-run-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/scripts/expect-run.sh
. "$(dirname "$0")/expect-run.sh"
mkdir -p "$work/bin" "$work/template"
cat >"$work/bin/wine" <<'WINE'
#!/usr/bin/env bash
printf '%b' "$FAKE_OUTPUT"
printf '%b' "${FAKE_ERROR:-}" >&2
exit "$FAKE_STATUS"
WINE
printf '#!/bin/sh\nexit 0\n' >"$work/bin/wineserver"
chmod +x "$work/bin/wine" "$work/bin/wineserver"

passed='[==========] 3 tests from 2 test suites ran. (9 ms total)\n[  PASSED  ] 3 tests.\n'
failed='[==========] 3 tests from 2 test suites ran. (9 ms total)\n[  PASSED  ] 2 tests.\n[  FAILED  ] 1 test, listed below:\n[  FAILED  ] A.B\n\n 1 FAILED TEST\n'
skipped='[==========] 3 tests from 2 test suites ran. (9 ms total)\n[  PASSED  ] 2 tests.\n[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] A.B\n'
midway='[ RUN      ] A.B\n'
after='[==========] 3 tests from 2 test suites ran. (9 ms total)\n[  PASSED  ] 3 tests.\nerr:seh:something\n'
# name | output | status of wine | expected status | whether Wine's crash is reported
cases=(
  "passed then crash|$passed|139|0|yes"
  "passed|$passed|0|0|no"
  "passed then exit 1|$passed|1|1|no"
  "passed then abort|$passed|134|134|no"
  "a failed case then crash|$failed|139|139|no"
  "a skipped case then crash|$skipped|139|139|no"
  "crash midway|$midway|139|139|no"
  "more output after the summary then crash|$after|139|139|no"
)
# Each row in a Linux program's line ends and in a Windows program's, CR LF.
for eol in lf crlf; do
  for c in "${cases[@]}"; do
    IFS='|' read -r name output status expected reported <<<"$c"
    name="$name ($eol)"
    [ "$eol" = lf ] || output=${output//\\n/\\r\\n}
    expect_run "$name" "$expected" "$reported" env PATH="$work/bin:$PATH" \
      TDX_WINE_TEMPLATE="$work/template" FAKE_OUTPUT="$output" FAKE_STATUS="$status" \
      bash "$runner" program.exe
  done
done

# name | what Wine writes to the error stream | status of wine | expected status
crash='wine: Unhandled page fault on write access to 00000000 at address 004015CA (thread 0024), starting debugger...\n'
crashes=(
  "a crash that Wine reports as 0|$crash|0|1"
  "a crash with its own status|$crash|5|5"
  "a crash after a passing summary|$crash|139|139"
  "no crash on the error stream|warning: nothing\n|0|0"
)
for c in "${crashes[@]}"; do
  IFS='|' read -r name error status expected <<<"$c"
  got=0
  stderr=$(PATH="$work/bin:$PATH" TDX_WINE_TEMPLATE="$work/template" FAKE_OUTPUT="$passed" \
           FAKE_ERROR="$error" FAKE_STATUS="$status" bash "$runner" program.exe 2>&1 >/dev/null) || got=$?
  said=no
  [[ "$stderr" == *"died of an unhandled exception"* ]] && said=yes
  if [ "$got" != "$expected" ] || { [ "$error" = "$crash" ] && [ "$said" != yes ]; }; then
    echo "FAILED: $name: status $got (expected $expected), the crash reported: $said"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
done
[ "$failures" = 0 ]
