# shellcheck shell=bash
# Sourced by scripts/wine-run.sh and the tests. tdx_start_xvfb DIR [Xvfb options...] starts a
# private Xvfb on a display number that the server itself finds free (-displayfd: no number is
# assumed free), its log in DIR; exports DISPLAY, sets tdx_xvfb_pid, and fails if the server did
# not come up. tdx_stop_xvfb ends it. -noreset: an X server resets when its last client leaves,
# and a client that connects meanwhile (a test's program as a helper closes) is refused.
tdx_start_xvfb() {
  local dir=$1 number=""
  shift
  mkfifo "$dir/xvfb-display"
  Xvfb -displayfd 3 -nolisten tcp -noreset "$@" 3>"$dir/xvfb-display" >"$dir/xvfb.log" 2>&1 &
  tdx_xvfb_pid=$!
  # The number comes once the server accepts connections; the pipe ends empty if it died first.
  read -r number <"$dir/xvfb-display" || true
  rm -f "$dir/xvfb-display"
  if [ -z "$number" ]; then
    echo "Xvfb did not start:" >&2
    sed 's/^/  /' "$dir/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$number"
}
tdx_stop_xvfb() {
  [ -n "${tdx_xvfb_pid:-}" ] || return 0
  kill "$tdx_xvfb_pid" 2>/dev/null || true
  wait "$tdx_xvfb_pid" 2>/dev/null || true
  tdx_xvfb_pid=""
}
