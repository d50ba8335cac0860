#!/usr/bin/env bash
# Runs a Windows test binary under Wine in a private copy of the test run's template prefix,
# so that tests never share a registry with each other or with the user's own ~/.wine.
#   TDX_WINE_TEMPLATE  the prefix made once by the test run (wine-prefix.sh --fresh)
set -euo pipefail
: "${TDX_WINE_TEMPLATE:?no test-run Wine prefix is set}"

. "$(dirname "$0")/run-env.sh"

# GUI tests need a display; give them a private Xvfb when none is set.
if [ -z "${DISPLAY:-}" ] && [ "${TDX_NEEDS_DISPLAY:-0}" = 1 ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi ${TDX_DPI:-96}" "$0" "$@"
fi


work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-wine.XXXXXX")
export WINEPREFIX="$work/prefix"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
# Hard links keep the copy cheap; the registry files are copied outright because wineserver rewrites them.
cp -al "$TDX_WINE_TEMPLATE" "$WINEPREFIX"
for f in system.reg user.reg userdef.reg; do
  [ -f "$TDX_WINE_TEMPLATE/$f" ] && { rm -f "$WINEPREFIX/$f"; cp "$TDX_WINE_TEMPLATE/$f" "$WINEPREFIX/$f"; }
done

status=0
wine "$@" || status=$?
wineserver -w >/dev/null 2>&1 || true
exit "$status"
