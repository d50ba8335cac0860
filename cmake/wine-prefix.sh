#!/usr/bin/env bash
# Makes a fresh, throwaway Wine prefix for one test run: wine-prefix.sh DIR
set -euo pipefail
dir="$1"
export WINEPREFIX="$dir" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$dir"
mkdir -p "$(dirname "$dir")"
wineboot -i >/dev/null 2>&1
wineserver -w
