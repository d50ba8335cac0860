#!/usr/bin/env bash
# Runs every test: the native build (in-memory key store, ASan + UBSan), then the 32-bit Windows
# build under Wine against the real registry. Installs what is missing first. The tests run
# in parallel, one per CPU unless CTEST_PARALLEL_LEVEL says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
bash scripts/install-deps.sh
cmake --workflow --preset native
cmake --workflow --preset win32
# Runs whose test program passed and whose Wine then crashed as it ended (scripts/wine-run.sh).
log=build/win32/Testing/Temporary/LastTest.log
if grep -q 'wine-run.sh: Wine crashed' "$log" 2>/dev/null; then
  echo "Wine crashed as these test programs ended, after every case had passed:"
  awk '/^[0-9]+\/[0-9]+ Testing: / { test = $3 } /wine-run.sh: Wine crashed/ { print "  " test }' "$log"
fi
