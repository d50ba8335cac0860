#!/usr/bin/env bash
# Runs every test: the native build (in-memory key store, ASan + UBSan), then the 32-bit Windows
# build under Wine against the real registry. Installs what is missing first. The tests run
# in parallel, unless CTEST_PARALLEL_LEVEL says how many at once: the native ones one per CPU,
# the win32 ones two per CPU, since most of them spend their time waiting on Wine, not computing.
set -euo pipefail
cd "$(dirname "$0")/.."
cpus=$(nproc)
native_jobs="${CTEST_PARALLEL_LEVEL:-$cpus}"
win32_jobs="${CTEST_PARALLEL_LEVEL:-$((2 * cpus))}"
bash scripts/install-deps.sh
CTEST_PARALLEL_LEVEL="$native_jobs" cmake --workflow --preset native
CTEST_PARALLEL_LEVEL="$win32_jobs" cmake --workflow --preset win32
# Runs whose test program passed and whose Wine then crashed as it ended (scripts/wine-run.sh).
log=build/win32/Testing/Temporary/LastTest.log
if grep -q 'wine-run.sh: Wine crashed' "$log" 2>/dev/null; then
  echo "Wine crashed as these test programs ended, after every case had passed:"
  awk '/^[0-9]+\/[0-9]+ Testing: / { test = $3 } /wine-run.sh: Wine crashed/ { print "  " test }' "$log"
fi
