#!/usr/bin/env bash
# scripts/wine-run.sh over a real Windows test program under real Wine, whose process is then
# made to die of a segmentation fault as Wine 8.0's sometimes does once the program has ended:
# the run passes when every case passed, and fails when one did not.
#   $1 scripts/wine-run.sh  $2 the test program (PassingCases.cpp)
set -euo pipefail
runner=$1
program=$2
real_wine=$(command -v wine)
work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-wine-crash-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/scripts/expect-run.sh
. "$(dirname "$0")/expect-run.sh"
mkdir "$work/bin"
cat >"$work/bin/wine" <<WINE
#!/usr/bin/env bash
"$real_wine" "\$@" || true
ulimit -c 0
kill -SEGV \$\$
WINE
chmod +x "$work/bin/wine"

# name | the program's environment | expected status | whether Wine's crash is reported
for c in "every case passed|TDX_PASS=1|0|yes" "a case failed|TDX_FAIL_CASE=1|139|no"; do
  IFS='|' read -r name setting expected reported <<<"$c"
  expect_run "$name" "$expected" "$reported" env PATH="$work/bin:$PATH" "$setting" bash "$runner" "$program"
done
[ "$failures" = 0 ]
