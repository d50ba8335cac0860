#!/usr/bin/env bash
# Builds TDXRegistryWipe.exe and starts it under Wine, in a sandbox prefix.
#
#   bash scripts/run.sh [--screenshot] [--fresh]
#
#   WINEPREFIX=DIR  run in that Wine prefix instead of build/sandbox-prefix (made if missing); a
#                   relative DIR is taken from the folder where the command was given
#   --screenshot    save build/screenshot.png of the window, then end the program (without a
#                   display also the default when not run from a terminal)
#   --fresh         make build/sandbox-prefix afresh, with the sample settings again (after a Wipe)
#   TDX_XVFB_DISPLAY=N  only when there is no display: run the virtual display as :N instead of
#                   on the first free number from :99
#   TDX_SESSION_WAIT=N  only when there is no display: wait at most N seconds (60 unless set) for
#                   the Wine programs that already run in the prefix to end
#
# A prefix that this script makes gets a few sample Tandrel settings under
# HKEY_CURRENT_USER\Software\Tandrel, so that Wipe has something to wipe. Without a DISPLAY the
# program runs on a virtual X display (Xvfb), a screenshot of its window goes to
# build/screenshot.png, and the script prints the display and its X authority file, through which
# other X programs reach the window until Ctrl+C ends it. Quiet and idempotent: a second run only
# starts the program again.
set -euo pipefail
# Wine takes only an absolute prefix: a relative one names a folder below where the command was
# given, not below the repository that the script then works in.
if [ -n "${WINEPREFIX:-}" ] && [ "${WINEPREFIX#/}" = "$WINEPREFIX" ]; then
  export WINEPREFIX="$PWD/$WINEPREFIX"
fi
cd "$(dirname "$0")/.."
root=$PWD

screenshot_only=0
fresh=0
for arg in "$@"; do
  case "$arg" in
    --screenshot) screenshot_only=1 ;;
    --fresh) fresh=1 ;;
    -h | --help)
      awk 'NR > 1 && !/^#/ {exit} NR > 1' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "run.sh: unknown option $arg (see --help)" >&2
      exit 2
      ;;
  esac
done
screenshot_asked=$screenshot_only
[ -t 0 ] || screenshot_only=1

# xvfb-run's choice of display: the number asked for, or the first free one from :99.
xvfb_display=(-a)
if [ -n "${TDX_XVFB_DISPLAY:-}" ] && [ -z "${DISPLAY:-}" ]; then
  case "$TDX_XVFB_DISPLAY" in
    *[!0-9]*)
      echo "run.sh: TDX_XVFB_DISPLAY=$TDX_XVFB_DISPLAY is not a display number (such as 99)" >&2
      exit 2
      ;;
  esac
  if [ -e "/tmp/.X$TDX_XVFB_DISPLAY-lock" ]; then
    echo "run.sh: display :$TDX_XVFB_DISPLAY is in use (/tmp/.X$TDX_XVFB_DISPLAY-lock)" >&2
    exit 1
  fi
  xvfb_display=(-n "$TDX_XVFB_DISPLAY")
fi
session_wait=${TDX_SESSION_WAIT:-60}
case "$session_wait" in
  *[!0-9]* | 0*)
    echo "run.sh: TDX_SESSION_WAIT=$TDX_SESSION_WAIT is not a number of seconds above 0 (such as 60)" >&2
    exit 2
    ;;
esac

exe="$root/build/win32/TDXRegistryWipe.exe"
. scripts/run-env.sh
sandbox="$root/build/sandbox-prefix"
if [ "$fresh" = 1 ] && [ -n "${WINEPREFIX:-}" ] && [ "$WINEPREFIX" != "$sandbox" ]; then
  echo "run.sh: --fresh makes only the sandbox $sandbox afresh, not WINEPREFIX=$WINEPREFIX" >&2
  exit 2
fi
export WINEPREFIX="${WINEPREFIX:-$sandbox}"

program=""
# On its own virtual display the whole Wine session goes; on a display of the user's, in a prefix
# that may run other programs, only the program.
end_program() {
  if [ "${TDX_RUN_ON_VIRTUAL_DISPLAY:-0}" = 1 ]; then
    wineserver -k >/dev/null 2>&1 || true
  else
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
  fi
}

# Runs the program on $DISPLAY and saves a screenshot of its window; with screenshot_only set it
# then ends the program, otherwise waits for it (started through xvfb-run below where there is no
# display, with the build already done).
run_with_screenshot() {
  wine "$exe" &
  program=$!
  local window=""
  for _ in $(seq 1 300); do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Tandrel Registry Wiper/ {print $1; exit}')
    [ -n "$window" ] && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    echo "run.sh: the program's window did not appear" >&2
    end_program
    exit 1
  fi
  sleep 0.5  # let the first paint reach the display
  import -window "$window" "$root/build/screenshot.png"
  echo "Screenshot of the window: build/screenshot.png"
  if [ "$screenshot_only" = 1 ]; then
    end_program
    exit 0
  fi
  echo "The program is running on the virtual display $DISPLAY, X authority file $XAUTHORITY."
  echo "Other X programs reach it with these two, for a screenshot of the whole screen, say:"
  echo "  DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY import -window root $root/build/screen.png"
  echo "Press Ctrl+C to end it."
  trap 'wineserver -k >/dev/null 2>&1 || true; exit 0' INT TERM
  wait "$program" || true
}

if [ "${TDX_RUN_ON_VIRTUAL_DISPLAY:-0}" = 1 ]; then
  run_with_screenshot
  exit 0
fi

bash scripts/install-deps.sh

mkdir -p build
log="$root/build/run.log"
if ! { cmake --preset win32 && cmake --build --preset win32 --target TDXRegistryWipe; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed (log: build/run.log)" >&2
  exit 1
fi

if [ "$fresh" = 1 ] && [ -e "$WINEPREFIX" ]; then
  echo "Removing the sandbox $WINEPREFIX ..."
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX ..."
  if ! bash scripts/wine-prefix.sh "$WINEPREFIX"; then
    echo "run.sh: making the Wine prefix $WINEPREFIX failed" >&2
    exit 1
  fi
  seed="$WINEPREFIX/drive_c/tandrel-sample-settings.reg"
  cat >"$seed" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Tandrel]

[HKEY_CURRENT_USER\Software\Tandrel\Designer]
"LastProject"="C:\\Tandrel\\Projects\\Sample.tdx"
"WindowState"="2"

[HKEY_CURRENT_USER\Software\Tandrel\Designer\Recent Files]
"File1"="C:\\Tandrel\\Projects\\Sample.tdx"
"File2"="C:\\Tandrel\\Projects\\Old.tdx"

[HKEY_CURRENT_USER\Software\Tandrel\Shared]
"DataPath"="C:\\Tandrel\\Data"

[HKEY_CURRENT_USER\Software\Tandrel\Shared\Options]
"Units"="Metric"

[HKEY_CURRENT_USER\Software\Wine\AppDefaults\TDXRegistryWipe.exe\X11 Driver]
"Decorated"="N"
EOF
  # The last key lets Wine draw the title bar itself, for displays without a window manager.
  wine reg import 'C:\tandrel-sample-settings.reg' >/dev/null 2>&1
  rm -f "$seed"
  wineserver -w
  echo "Seeded HKEY_CURRENT_USER\\Software\\Tandrel with sample settings."
fi

if [ -n "${DISPLAY:-}" ]; then
  if [ "$screenshot_asked" = 1 ]; then
    run_with_screenshot
    exit 0
  fi
  exec wine "$exe"
fi

echo "No DISPLAY: running the program on a virtual X display (Xvfb)."
# A program's windows go to the display of its Wine session's desktop, which the session's first
# program set up. A session that still runs in the prefix, even for the few seconds that Wine
# outlives a command such as "wine reg query", has its desktop on no display or on another one, so
# the program's window would never reach the virtual display: it needs a session of its own.
if ! timeout "$session_wait" wineserver -w; then
  echo "run.sh: Wine programs still run in the prefix $WINEPREFIX, and the program's window could" \
    "not reach the virtual display beside them; end them (WINEPREFIX=$WINEPREFIX wineserver -k)" \
    "and run again" >&2
  exit 1
fi
export TDX_RUN_ON_VIRTUAL_DISPLAY=1
exec xvfb-run "${xvfb_display[@]}" -s "-screen 0 1024x768x24 -dpi 96 -noreset" bash "$0" "$@"
