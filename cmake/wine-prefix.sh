#!/usr/bin/env bash
# Makes a fresh, throwaway Wine prefix for one test run: wine-prefix.sh DIR
set -euo pipefail
dir="$1"
export WINEPREFIX="$dir" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$dir"
mkdir -p "$(dirname "$dir")"
wineboot -i >/dev/null 2>&1
wineserver -w
# Debian's Wine does not find its own fonts (MS Sans Serif, Tahoma, ...) where fonts-wine puts
# them; linked into the prefix's Fonts folder, they stand where Windows keeps its fonts.
if [ -d /usr/share/wine/fonts ]; then
  ln -sf /usr/share/wine/fonts/* "$dir/drive_c/windows/Fonts/"
fi
