#!/usr/bin/env bash
# Runs every test: the native build (in-memory key store, ASan + UBSan) and, side by side with
# it, the 32-bit Windows build under Wine against the real registry. Installs what is missing
# first. The tests run in parallel, one per CPU unless CTEST_PARALLEL_LEVEL says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
bash scripts/install-deps.sh
# The native tests spend most of their time in the fuzzing runs' fixed budgets, on a CPU each; the
# win32 workflow runs meanwhile instead of after them. What the native one prints is kept in
# build/native-workflow.log and shown once both have ended.
mkdir -p build
native_log=build/native-workflow.log
cmake --workflow --preset native >"$native_log" 2>&1 &
native=$!
win32_status=0
cmake --workflow --preset win32 || win32_status=$?
native_status=0
wait "$native" || native_status=$?
echo "The native workflow ($native_log):"
cat "$native_log"
# Runs whose test program passed and whose Wine then crashed as it ended (scripts/wine-run.sh).
log=build/win32/Testing/Temporary/LastTest.log
if grep -q 'wine-run.sh: Wine crashed' "$log" 2>/dev/null; then
  echo "Wine crashed as these test programs ended, after every case had passed:"
  awk '/^[0-9]+\/[0-9]+ Testing: / { test = $3 } /wine-run.sh: Wine crashed/ { print "  " test }' "$log"
fi
[ "$native_status" = 0 ] || echo "test.sh: the native workflow failed (status $native_status)" >&2
[ "$win32_status" = 0 ] || echo "test.sh: the win32 workflow failed (status $win32_status)" >&2
[ "$native_status" = 0 ] && [ "$win32_status" = 0 ]
