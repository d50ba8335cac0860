#!/usr/bin/env bash
# scripts/wine-run.sh's exit status for each way a test program can end, with a stand-in for
# wine that prints a given output and ends with a given status: only Wine's crash (139) after a
# summary in which every case passed becomes 0, and it says so; a Windows process of the run that
# went to Wine's debugger fails it even where Wine gives 0, and a crash of Wine's own services,
# started apart, is only reported.
set -euo pipefail
runner="$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-run.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-wine-run-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/scripts/expect-run.sh
. "$(dirname "$0")/expect-run.sh"
mkdir -p "$work/bin" "$work/template"
cat >"$work/bin/wine" <<'WINE'
#!/usr/bin/env bash
# The runner first starts Wine's services with a command of their own.
if [ "$1" = cmd ]; then
  printf '%b' "${FAKE_SERVICES_ERROR:-}" >&2
  exit "${FAKE_SERVICES_STATUS:-0}"
fi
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
# Cut after the passed count: the lines that would name the failed case never came.
cut='[==========] 3 tests from 2 test suites ran. (9 ms total)\n[  PASSED  ] 2 tests.\n'
# --gtest_repeat=2: the first iteration failed a case, only the last one passed them all.
repeated="Repeating all tests (iteration 1) . . .\n\n$failed\nRepeating all tests (iteration 2) . . .\n\n$passed"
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
  "2 of 3 passed, the summary cut there, then crash|$cut|139|139|no"
  "an earlier iteration failed, the last passed, then crash|$repeated|139|139|no"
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

# name | what the program's run writes to the error stream | what Wine's services write | their
# command's status | status of wine | expected status | what the runner must say
died="a Windows process of the run died of an unhandled exception"
crash='wine: Unhandled page fault on write access to 00000000 at address 004015CA (thread 0024), starting debugger...\n'
crashes=(
  "a crash that Wine reports as 0|$crash||0|0|1|$died"
  "a crash with its own status|$crash||0|5|5|$died"
  "a crash after a passing summary|$crash||0|139|139|$died"
  "no crash on the error stream|warning: nothing\n||0|0|0|"
  "a crash of one of Wine's own services||$crash|0|0|0|one of Wine's own services died of an unhandled exception (not the program)"
  "Wine's services not started||$crash|3|0|1|Wine's services could not be started in the prefix"
)
for c in "${crashes[@]}"; do
  IFS='|' read -r name error services services_status status expected message <<<"$c"
  not_says=$died
  [ "$message" != "$died" ] || not_says=
  expect_said "$name" "$expected" "$message" "$not_says" env PATH="$work/bin:$PATH" \
    TDX_WINE_TEMPLATE="$work/template" FAKE_OUTPUT="$passed" FAKE_ERROR="$error" \
    FAKE_SERVICES_ERROR="$services" FAKE_SERVICES_STATUS="$services_status" FAKE_STATUS="$status" \
    bash "$runner" program.exe
done
[ "$failures" = 0 ]
