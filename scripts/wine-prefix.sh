#!/usr/bin/env bash
# Makes a Wine prefix in DIR, the one way the project makes them (CTest's templates of a test
# run, scripts/run.sh's sandbox, bench/run-wine.sh's throwaway prefix):
#   wine-prefix.sh [--fresh | --cached] [--arch win32|win64] [--unmanaged] DIR
#     --fresh: remove DIR first; --arch: the prefix's WINEARCH, win32 unless given
#     --unmanaged: Wine places, frames and closes the windows itself, with no window manager's say
#     --cached: keep DIR when DIR.stamp says that this script made it from the same inputs (Wine,
#       this script and what it reads, the fonts it links, the Wine variables, the user) and that
#       no file of it changed since; otherwise as --fresh, and write DIR.stamp once it is made
set -euo pipefail
usage="usage: wine-prefix.sh [--fresh | --cached] [--arch win32|win64] [--unmanaged] DIR"
fresh=0
cached=0
arch=win32
managed=Y
while [ $# -gt 1 ]; do
  case "$1" in
    --fresh) fresh=1; shift ;;
    --cached) fresh=1; cached=1; shift ;;
    --arch) arch="$2"; shift 2 ;;
    --unmanaged) managed=N; shift ;;
    *) break ;;
  esac
done
case "$arch" in
  win32 | win64) ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
dir="${1:?$usage}"
here=$(dirname "$0")
. "$here/run-env.sh"
export WINEPREFIX="$dir" WINEARCH="$arch"
# Making a prefix needs no display; on one, Wine would show its "updating" window there.
unset DISPLAY
fonts=/usr/share/wine/fonts

# What the prefix is made from, and the prefix as made: the two lines of DIR.stamp.
stamp="$dir.stamp"
inputs() {
  echo "arch $arch; managed $managed; $(wine --version); user $(id -un)"
  command -v wine wineboot wineserver
  env | grep '^WINE' | grep -v '^WINEPREFIX=' | LC_ALL=C sort
  cat "$0" "$here/run-env.sh" "$here/run.env"
  [ ! -d "$fonts" ] || stat -c '%n %s %Y' "$fonts"/*
}
made_tree() {
  (cd "$dir" && find . -printf '%p %y %s %T@ %l\n' | LC_ALL=C sort)
}
stamp_of() {
  echo "inputs $(inputs | sha256sum | cut -d' ' -f1)"
  echo "tree $(made_tree | sha256sum | cut -d' ' -f1)"
}
mkdir -p "$(dirname "$dir")"
if [ "$cached" = 1 ]; then
  # One maker at a time: a second test run in the same build waits, then finds the template made.
  exec 9>"$dir.lock"
  flock 9
  if [ -f "$stamp" ] && [ -f "$dir/system.reg" ] && [ "$(stamp_of)" = "$(cat "$stamp")" ]; then
    exit 0
  fi
  # Gone before the prefix is touched: a make that fails or is cut off leaves no stamp.
  rm -f "$stamp"
fi
if [ "$fresh" = 1 ]; then
  rm -rf "$dir"
fi
wineboot -i >/dev/null 2>&1
wineserver -w
# Debian's Wine does not find its own fonts (MS Sans Serif, Tahoma, ...) where fonts-wine puts
# them; linked into the prefix's Fonts folder, they stand where Windows keeps its fonts.
if [ -d "$fonts" ]; then
  ln -sf "$fonts"/* "$dir/drive_c/windows/Fonts/"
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
# The test runs' screens have no window manager, for which Wine waits about 2 s at every close
# of a window it lets one manage; windows of its own close at once and look the same.
if [ "$managed" = N ]; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
fi
wineserver -w
if [ "$cached" = 1 ]; then
  if [ ! -f "$dir/system.reg" ] || [ ! -f "$dir/user.reg" ]; then
    echo "wine-prefix.sh: Wine made no registry in $dir" >&2
    exit 1
  fi
  stamp_of >"$stamp.new"
  mv -f "$stamp.new" "$stamp"
fi
