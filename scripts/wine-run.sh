#!/usr/bin/env bash
# Runs a Windows program under Wine: the toolchain's emulator. In the test suite (with
# TDX_WINE_TEMPLATE set) it runs in a private copy of the test run's template prefix, so that
# tests never share a registry with each other or with the user's own prefix; without it, it is
# plain wine in the user's WINEPREFIX (or Wine's default).
#   TDX_WINE_TEMPLATE  the prefix made once by the test run (wine-prefix.sh --fresh)
#   TDX_WINE_ARCH      the template's WINEARCH, which the copy runs with
#   TDX_NEEDS_DISPLAY  1: the test shows windows, on a private Xvfb of its own whatever DISPLAY
#                      says; without it the test runs with no display at all
#   TDX_TEST_DISPLAY   host: such a test shows them on the caller's DISPLAY instead, one test at
#                      a time, for watching; virtual (or unset): the private Xvfb
#   TDX_DPI            the screen DPI the test's programs read (LogPixels), 96 unless set
#   TDX_HIDE_FONTS     globs of the Fonts folder's entries to leave out of the copy, for a
#                      prefix without the fonts the scripts link in
#   TDX_PLAIN_FONTS    1: also without the face replacements the scripts add; with
#                      TDX_HIDE_FONTS="*" the fonts of a user's plain prefix
#   TDX_REPLACE_FONT   FACE=OTHER: the copy draws FACE in OTHER (a Wine font replacement)
set -euo pipefail
. "$(dirname "$0")/run-env.sh"
. "$(dirname "$0")/xvfb.sh"

if [ -z "${TDX_WINE_TEMPLATE:-}" ]; then
  # The DPI and the fonts are set in the copy; the user's own prefix is never changed.
  if [ -n "${TDX_DPI:-}${TDX_HIDE_FONTS:-}${TDX_REPLACE_FONT:-}" ] || [ "${TDX_PLAIN_FONTS:-0}" = 1 ]; then
    echo "wine-run.sh: TDX_DPI and the TDX_*_FONTS need a test template (TDX_WINE_TEMPLATE)" >&2
    exit 2
  fi
  exec wine "$@"
fi

case "${TDX_TEST_DISPLAY:-virtual}" in
  host | virtual) ;;
  *)
    echo "wine-run.sh: TDX_TEST_DISPLAY=$TDX_TEST_DISPLAY: not host (the caller's DISPLAY) nor virtual" >&2
    exit 2
    ;;
esac

# A Wine program waits on the wineserver for most of what it does; with the two on different CPUs
# each request wakes the other CPU, and those wake-ups, not the test, make most of its time. So the
# whole session (server, Wine's services, the program) runs on one CPU of those this process may
# use: one that no other test's session holds (a lock per CPU, kept until this script ends), else
# one picked by the process id, so that parallel tests spread over the CPUs either way.
pin_session() {
  local allowed parts part cpus=() n i cpu locks
  allowed=$(taskset -pc $$)
  IFS=, read -ra parts <<<"${allowed##*: }"
  for part in "${parts[@]}"; do
    if [[ "$part" == *-* ]]; then
      for ((i = ${part%-*}; i <= ${part#*-}; i++)); do cpus+=("$i"); done
    else
      cpus+=("$part")
    fi
  done
  n=${#cpus[@]}
  cpu=${cpus[$(($$ % n))]}
  locks="${TMPDIR:-/tmp}/tdx-wine-cpus-$(id -u)"
  mkdir -p "$locks"
  for ((i = 0; i < n; i++)); do
    exec 8>"$locks/${cpus[$(((i + $$) % n))]}"
    if flock -n 8; then
      cpu=${cpus[$(((i + $$) % n))]}
      break
    fi
    exec 8>&-
  done
  taskset -pc "$cpu" $$ >/dev/null
}
pin_session

work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-wine.XXXXXX")
export WINEPREFIX="$work/prefix"
if [ -n "${TDX_WINE_ARCH:-}" ]; then
  export WINEARCH="$TDX_WINE_ARCH"
else
  unset WINEARCH
fi
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  tdx_stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
# A developer's display is a desk: a test's windows go to a virtual screen of its own (where the
# layout tests see the screen they expect, without the other tests' windows), and a test that
# shows none is given no display to show one on.
if [ "${TDX_NEEDS_DISPLAY:-0}" != 1 ]; then
  unset DISPLAY
elif [ "${TDX_TEST_DISPLAY:-virtual}" = virtual ]; then
  tdx_start_xvfb "$work" -screen 0 1280x1024x24 -dpi "${TDX_DPI:-96}"
elif [ -z "${DISPLAY:-}" ]; then
  echo "wine-run.sh: TDX_TEST_DISPLAY=host, but no DISPLAY is set" >&2
  exit 2
else
  # One test at a time on the caller's display; the lock goes with the run's last process.
  exec 9>"${TMPDIR:-/tmp}/tdx-test-display-$(id -u)-${DISPLAY//[!A-Za-z0-9]/_}.lock"
  flock 9
fi
# Hard links keep the copy cheap; the registry files are copied outright because wineserver rewrites them.
cp -al "$TDX_WINE_TEMPLATE" "$WINEPREFIX"
for f in system.reg user.reg userdef.reg; do
  [ -f "$TDX_WINE_TEMPLATE/$f" ] && { rm -f "$WINEPREFIX/$f"; cp "$TDX_WINE_TEMPLATE/$f" "$WINEPREFIX/$f"; }
done

# Wine's own services (services.exe, winedevice.exe, plugplay.exe, explorer.exe...) start with a
# prefix's first process and keep its error stream, where under load a winedevice.exe dying as
# the prefix shuts down reads as the program's crash (docs/wine.md). So they are started first,
# by a process of their own, in a server that stays up until the run ends (or a minute after its
# last program, should the run be killed), and what they write is kept apart: the run's error
# stream is the program's and that of the processes it starts.
services_log="$work/wine-services.log"
wineserver -p60
if ! wine cmd /c exit >"$services_log" 2>&1; then
  cat "$services_log" >&2
  echo "wine-run.sh: Wine's services could not be started in the prefix" >&2
  exit 1
fi

if [ -n "${TDX_HIDE_FONTS:-}" ]; then
  # Unquoted on purpose: each word is a glob, matched within the copy's Fonts folder.
  # shellcheck disable=SC2086
  (cd "$WINEPREFIX/drive_c/windows/Fonts" && rm -f $TDX_HIDE_FONTS)
fi
if [ "${TDX_PLAIN_FONTS:-0}" = 1 ]; then
  wine reg delete 'HKCU\Software\Wine\Fonts\Replacements' /f >/dev/null 2>&1
fi
if [ -n "${TDX_REPLACE_FONT:-}" ]; then
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${TDX_REPLACE_FONT%%=*}" /t REG_SZ \
    /d "${TDX_REPLACE_FONT#*=}" /f >/dev/null 2>&1
fi
if [ -n "${TDX_DPI:-}" ]; then
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$TDX_DPI" /f >/dev/null 2>&1
fi

# The program's output is kept, to tell Wine's own crash as a process ends from the program's;
# so is what Wine writes to the error stream, where it says that a process crashed.
out="$work/stdout"
err="$work/stderr"
set +e
{ wine "$@" 2>&1 1>&4 4>&- | tee "$err" >&2; exit "${PIPESTATUS[0]}"; } 4>&1 | tee "$out"
status=${PIPESTATUS[0]}
set -e
# What Wine writes when a process of the prefix dies of an unhandled exception.
went_to_debugger='^wine: Unhandled .*starting debugger'
if grep -q "$went_to_debugger" "$services_log"; then
  echo "wine-run.sh: one of Wine's own services died of an unhandled exception (not the program):" >&2
  grep "$went_to_debugger" "$services_log" | sed 's/^/  /' >&2
fi

# A Windows process that dies of an unhandled exception goes to Wine's debugger, and under load
# Wine sometimes reports such a process as ended with 0. A crash fails the run, whatever the status.
if grep -q "$went_to_debugger" "$err"; then
  echo "wine-run.sh: a Windows process of the run died of an unhandled exception" >&2
  [ "$status" != 0 ] || status=1
  exit "$status"
fi

# Wine 8.0's own process sometimes dies of a segmentation fault after the program has finished
# (docs/wine.md). Exactly that, after a GoogleTest program's summary said that every case it ran
# passed, is reported as Wine's crash; every other ending stands as it is.
passed_then_crashed() {
  [ "$status" = 139 ] || return 1
  # A Windows program's console lines end in CR LF; the summary is read without the CR.
  local lines="$work/stdout.lf"
  tr -d '\r' <"$out" >"$lines"
  grep -q '^\[  FAILED  \]' "$lines" && return 1
  local ran passed last
  ran=$(sed -n 's/^\[==========\] \([0-9][0-9]*\) tests\{0,1\} from .* ran\..*$/\1/p' "$lines" | tail -n 1)
  passed=$(sed -n 's/^\[  PASSED  \] \([0-9][0-9]*\) tests\{0,1\}\.$/\1/p' "$lines" | tail -n 1)
  last=$(grep -v -e '^[[:space:]]*$' -e '^  YOU HAVE [0-9]* DISABLED TESTS\{0,1\}$' "$lines" | tail -n 1)
  [ -n "$ran" ] && [ "$ran" = "$passed" ] && [[ "$last" == "[  PASSED  ] "* ]]
}
if passed_then_crashed; then
  echo "wine-run.sh: Wine crashed (status 139) after the test program reported every case passed" >&2
  status=0
fi
exit "$status"
