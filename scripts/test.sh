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
