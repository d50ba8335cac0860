#!/usr/bin/env bash
# The win32 tests run from a developer's shell, which holds a DISPLAY and Wine variables of its
# own, in a copy of the build's test lists (so that these runs keep their logs apart from the run
# that runs this test). A live X server (a private Xvfb) stands for the developer's display, and
# xev on its root window reports every window made on it:
# - with DISPLAY naming it, the tests that show windows pass, and not one window is made there;
# - once more with the Wine variables set to values that would break the tests, they still pass,
#   and none of those values reaches a test;
# - with TDX_TEST_DISPLAY=host, a test's windows are made there (the watch sees windows).
#   $1 the win32 build folder
#   $2 the tests labelled "display" that the first run leaves out (CTest's -E)
#   $3 the tests of the run with the hostile Wine variables (-R)
#   $4 a test that shows windows, for the run with TDX_TEST_DISPLAY=host (-R)
set -euo pipefail
# The runs below must not run this test again.
if [ -n "${TDX_IN_DESK_TEST:-}" ]; then
  echo "FAILED: the desk test was run by itself"
  exit 1
fi
export TDX_IN_DESK_TEST=1
root="$(cd "$(dirname "$0")/../.." && pwd)"
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-desk-test.XXXXXX")
# shellcheck source=scripts/xvfb.sh
. "$root/scripts/xvfb.sh"
watcher=""
finish() {
  [ -z "$watcher" ] || { kill "$watcher" 2>/dev/null; wait "$watcher" 2>/dev/null; } || true
  tdx_stop_xvfb
  rm -rf "$work"
}
trap finish EXIT

(cd "$build" && find . -name CTestTestfile.cmake) | while IFS= read -r list; do
  mkdir -p "$work/build/$(dirname "$list")"
  cp "$build/$list" "$work/build/$list"
done

tdx_start_xvfb "$work" -screen 0 1280x1024x24
events="$work/events"
xev -root -event substructure -event property >"$events" 2>&1 &
watcher=$!
# X reports events in the order the server dealt with them: once xev has reported a property set
# on the root window now, it has reported every window made before. The first look also waits
# for xev to watch.
looks=0
seen=0
look() {
  looks=$((looks + 1))
  local atom="TDX_DESK_LOOK_$looks"
  for _ in $(seq 1 60); do
    xprop -root -f "$atom" 8s -set "$atom" "$looks"
    for _ in $(seq 1 10); do
      grep -qF "($atom)" "$events" && return 0
      sleep 0.1
    done
  done
  echo "FAILED: xev on $DISPLAY did not report the root window's property $atom"
  exit 1
}
# In windows, the windows made since the last look, as xev reports them.
new_windows() {
  look
  local upto
  upto=$(grep -nF "(TDX_DESK_LOOK_$looks)" "$events" | head -n 1 | cut -d: -f1)
  windows=$(sed -n "$((seen + 1)),${upto}p" "$events" | grep -E '^(CreateNotify|MapNotify)' || true)
  seen=$upto
}
new_windows

failures=0
fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}
# Runs the chosen tests with more variables; the templates are the outer run's, made already.
run_tests() {  # name, then ctest's options to choose the tests, --, then NAME=value...
  local name=$1 log="$work/${1// /-}.log" choice=()
  shift
  while [ "$1" != -- ]; do
    choice+=("$1")
    shift
  done
  shift
  echo "$name: $DISPLAY, $*"
  if ! (cd "$work/build" && env "$@" ctest "${choice[@]}" -FS '.*' --no-tests=error -j 4 -V) \
    >"$log" 2>&1; then
    fail "$name: the tests failed:"
    grep -E '^ *[0-9]+/[0-9]+ Test|tests failed|^The following|^\s+[0-9]+ - ' "$log" | sed 's/^/  /'
  fi
  grep -E '^ *[0-9]+/[0-9]+ Test' "$log" | sed 's/^/  /'
  run_log=$log
}

run_tests "a desk's display" -L '^display$' -E "$2" --
new_windows
[ -z "$windows" ] || fail "a desk's display: windows were made on it:$(printf '\n%s' "$windows")"

hostile_prefix="$work/hostile-prefix"
run_tests "hostile Wine variables" -R "$3" -- WINEARCH=win32 WINEPREFIX="$hostile_prefix" \
  WINEDEBUG=+loaddll WINEDLLOVERRIDES=user32= WINESERVER="$work/none/wineserver" \
  WINELOADER="$work/none/wine"
new_windows
[ -z "$windows" ] || fail "hostile Wine variables: windows were made on the display:$(printf '\n%s' "$windows")"
[ ! -e "$hostile_prefix" ] || fail "hostile Wine variables: a test ran in the caller's WINEPREFIX"
! grep -q ':loaddll:' "$run_log" || fail "hostile Wine variables: a test ran with the caller's WINEDEBUG"

run_tests "TDX_TEST_DISPLAY=host" -R "$4" -- TDX_TEST_DISPLAY=host
new_windows
grep -q '^MapNotify' <<<"$windows" || fail "TDX_TEST_DISPLAY=host: no window was shown on $DISPLAY"

if [ "$failures" != 0 ]; then
  exit 1
fi
echo "desk: 3 runs passed"
