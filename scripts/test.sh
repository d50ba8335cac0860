#!/usr/bin/env bash
# Runs every test: the native build (in-memory key store, ASan + UBSan), then the 32-bit Windows
# build under Wine against the real registry. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --workflow --preset native
cmake --workflow --preset win32
