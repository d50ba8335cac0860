#!/usr/bin/env bash
# scripts/run.sh's first run without a display and without a user (its input is no terminal, so it
# saves the screenshot of the window and ends the program), in a copy of the script's tree:
# - a relative WINEPREFIX names a prefix below the folder where the command was given: the script
#   makes and seeds it there, and the window appears;
# - a prefix that cannot be made: the script says so and fails;
# - right after another Wine command in the same prefix (wine reg query), whose Wine session still
#   runs when the script comes to wait for it, the window appears;
# - beside a Wine program that keeps running in the prefix, whose desktop has no display: the
#   script stops after its wait and says why, and that program runs on.
#   $1 TDXRegistryWipe.exe  $2 a Wine prefix to copy for each case (CTest's template prefix)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
exe=$1
template=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-run-sh-test.XXXXXX")
prefixes=("$work/caller/rel-prefix" "$work/prefix" "$work/busy-prefix")
finish() {
  for prefix in "${prefixes[@]}"; do
    [ ! -d "$prefix" ] || WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  done
  rm -rf "$work"
}
trap finish EXIT

# The tree: the script and what it sources and runs, the program where the build puts it, a cmake
# that finds it built, and a prefix maker that copies the template (how a prefix is made is not
# under test here; where it is made is) and fails for a name with "broken" in it. The prefix maker,
# as the real one, takes DIR as given.
mkdir -p "$work/tree/scripts" "$work/tree/build/win32" "$work/bin" "$work/caller"
cp "$root"/scripts/{run.sh,run-env.sh,run.env,install-deps.sh} "$work/tree/scripts/"
cp "$exe" "$work/tree/build/win32/TDXRegistryWipe.exe"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
cat >"$work/tree/scripts/wine-prefix.sh" <<MAKER
#!/bin/sh
case "\$1" in *broken*) exit 1 ;; esac
cp -a "$template" "\$1"
MAKER
chmod +x "$work/bin/cmake"

failures=0
fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}
# Runs the script from the caller's folder, without a display: status and output in run_status,
# run_output.
run_script() {  # the WINEPREFIX to give
  run_status=0
  run_output=$(cd "$work/caller" && env -u DISPLAY -u XAUTHORITY PATH="$work/bin:$PATH" \
    WINEPREFIX="$1" timeout 300 bash "$work/tree/scripts/run.sh" </dev/null 2>&1) || run_status=$?
}
# Whether a Wine session runs in the prefix: a server process of that prefix.
session_runs() {  # prefix
  local p
  for p in /proc/[0-9]*; do
    case "$(cat "$p/comm" 2>/dev/null)" in
      wineserver*) { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$1" && return 0 ;;
    esac
  done
  return 1
}
# Waits for a Wine session to start in the prefix, a minute at most.
wait_for_session() {  # prefix
  for _ in $(seq 1 600); do
    session_runs "$1" && return 0
    sleep 0.1
  done
  fail "no Wine session started in $1: the case that needs it shows nothing"
}
# Starts cmd in the prefix without a display, reading a new pipe FIFO that this script holds open
# (cmd_input), so that it runs until told to exit or until the pipe is closed; cmd_pid is cmd's.
# Waits for its session to start.
start_cmd() {  # prefix, fifo
  mkfifo "$2"
  exec {cmd_input}<>"$2"
  (. "$root/scripts/run-env.sh" && exec env -u DISPLAY WINEPREFIX="$1" wine cmd) <"$2" >/dev/null 2>&1 &
  cmd_pid=$!
  wait_for_session "$1"
}
expect_window() {  # what
  if [ "$run_status" != 0 ] || ! grep -q '^Screenshot of the window' <<<"$run_output" ||
    [ ! -s "$work/tree/build/screenshot.png" ]; then
    fail "$1: the window did not appear (status $run_status), the script said:"
    printf '%s\n' "$run_output" | sed 's/^/  /'
  fi
  rm -f "$work/tree/build/screenshot.png"
}

# A relative prefix: made, seeded and run below the caller's folder.
run_script rel-prefix
expect_window "WINEPREFIX=rel-prefix"
made="$work/caller/rel-prefix"
grep -qxF "Making the Wine prefix $made ..." <<<"$run_output" ||
  fail "WINEPREFIX=rel-prefix: the script did not say that it made $made"
grep -qF '[Software\\Tandrel\\Designer]' "$made/user.reg" 2>/dev/null ||
  fail "WINEPREFIX=rel-prefix: $made holds no sample settings"
[ ! -e "$work/tree/rel-prefix" ] || fail "WINEPREFIX=rel-prefix: a prefix was made in the script's tree"

# Another Wine command's session, still running in the prefix when the script waits for it:
# wine reg query, in a session that cmd, reading a pipe, holds until the script's wineserver -w
# (the stand-in below) tells it to exit, however long the script took to come there.
prefix="$work/prefix"
cp -a "$template" "$prefix"
start_cmd "$prefix" "$work/held-input"
held=$cmd_pid
held_input=$cmd_input
(. "$root/scripts/run-env.sh" && env -u DISPLAY WINEPREFIX="$prefix" wine reg query 'HKCU\Software' >/dev/null)
session_runs "$prefix" || fail "the session in $prefix ended before the script started: this case shows nothing"
real_wineserver=$(command -v wineserver)
cat >"$work/bin/wineserver" <<SERVER
#!/bin/sh
if [ "\$1" = -w ] && [ "\$WINEPREFIX" = "$prefix" ] && [ ! -e "$work/released" ]; then
  touch "$work/released"
  printf 'exit\r\n' >"$work/held-input"
fi
exec "$real_wineserver" "\$@"
SERVER
chmod +x "$work/bin/wineserver"
run_script "$prefix"
expect_window "right after wine reg query in the prefix"
[ -e "$work/released" ] || fail "right after wine reg query: the script never waited for the session"
rm "$work/bin/wineserver"
exec {held_input}>&-
wait "$held" || true

# A prefix that cannot be made.
run_script broken-prefix
if [ "$run_status" = 0 ] ||
  ! grep -qxF "run.sh: making the Wine prefix $work/caller/broken-prefix failed" <<<"$run_output"; then
  fail "a prefix that cannot be made: status $run_status, the script said:"
  printf '%s\n' "$run_output" | sed 's/^/  /'
fi

# A Wine program that keeps running in the prefix, without a display: cmd.
busy="$work/busy-prefix"
cp -a "$template" "$busy"
start_cmd "$busy" "$work/busy-input"
holder=$cmd_pid
TDX_SESSION_WAIT=5 run_script "$busy"
if [ "$run_status" = 0 ] ||
  ! grep -qF "run.sh: Wine programs still run in the prefix $busy" <<<"$run_output"; then
  fail "beside a running Wine program: status $run_status, the script said:"
  printf '%s\n' "$run_output" | sed 's/^/  /'
fi
kill -0 "$holder" 2>/dev/null || fail "beside a running Wine program: that program was ended"
exec {cmd_input}>&-

if [ "$failures" != 0 ]; then
  exit 1
fi
echo "run.sh: 4 cases passed"
