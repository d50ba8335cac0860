#!/usr/bin/env bash
# Makes a Wine prefix in DIR, the one way the project makes them (CTest's templates of a test
# run, scripts/run.sh's sandbox, bench/run-wine.sh's throwaway prefix):
#   wine-prefix.sh [--fresh] [--arch win32|win64] DIR
#     --fresh: remove DIR first; --arch: the prefix's WINEARCH, win32 unless given
set -euo pipefail
usage="usage: wine-prefix.sh [--fresh] [--arch win32|win64] DIR"
fresh=0
arch=win32
while [ $# -gt 1 ]; do
  case "$1" in
    --fresh) fresh=1; shift ;;
    --arch) arch="$2"; shift 2 ;;
    *) break ;;
  esac
done
case "$arch" in
  win32 | win64) ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
dir="${1:?$usage}"
. "$(dirname "$0")/run-env.sh"
export WINEPREFIX="$dir" WINEARCH="$arch"
# Making a prefix needs no display; on one, Wine would show its "updating" window there.
unset DISPLAY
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
# A program that crashes gets Wine's crash dialog, which waits for a click that no one on a
# virtual display gives; without it the debugger prints the backtrace and the program ends.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# Wine has no "Microsoft Sans Serif" nor Arial, and its Tahoma Bold draws as thin as the regular:
# Liberation Sans (fonts-liberation2), metric-compatible with Arial and near Microsoft Sans Serif,
# stands in under both names.
for face in "Microsoft Sans Serif" Arial; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d "Liberation Sans" /f >/dev/null 2>&1
done
wineserver -w
