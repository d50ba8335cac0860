#!/usr/bin/env bash
# Makes a 32-bit Wine prefix in DIR, the one way the project makes them (CTest's template of a
# test run, scripts/run.sh's sandbox, bench/run-wine.sh's throwaway prefix):
#   wine-prefix.sh [--fresh] DIR     --fresh: remove DIR first
set -euo pipefail
fresh=0
if [ "${1:-}" = "--fresh" ]; then
  fresh=1
  shift
fi
dir="${1:?usage: wine-prefix.sh [--fresh] DIR}"
. "$(dirname "$0")/run-env.sh"
export WINEPREFIX="$dir" WINEARCH=win32
if [ "$fresh" = 1 ]; then
  rm -rf "$dir"
fi
mkdir -p "$(dirname "$dir")"
wineboot -i >/dev/null 2>&1
wineserver -w
# Debian's Wine does not find its own fonts (MS Sans Serif, Tahoma, ...) where fonts-wine puts
# them; linked into the prefix's Fonts folder, they stand where Windows keeps its fonts.
if [ -d /usr/share/wine/fonts ]; then
  ln -sf /usr/share/wine/fonts/* "$dir/drive_c/windows/Fonts/"
fi
# Wine has no "Microsoft Sans Serif" nor Arial, and its Tahoma Bold draws as thin as the regular:
# Liberation Sans (fonts-liberation2), metric-compatible with Arial and near Microsoft Sans Serif,
# stands in under both names.
for face in "Microsoft Sans Serif" Arial; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d "Liberation Sans" /f >/dev/null 2>&1
done
wineserver -w
