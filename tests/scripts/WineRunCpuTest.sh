#!/usr/bin/env bash
# scripts/wine-run.sh puts a test's whole Wine session on one CPU of those it may use, with
# stand-ins for wine and wineserver that note the CPUs they may run on: the server and the program
# share that one CPU; sessions that run at once take different CPUs while there are CPUs free, and
# share one once there are none.
set -euo pipefail
runner="$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-run.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-wine-cpu-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/template" "$work/tmp"
# The program waits for its file "go" (if asked to) so that sessions overlap.
cat >"$work/bin/wine" <<'WINE'
#!/usr/bin/env bash
[ "$1" != cmd ] || exit 0
taskset -pc $$ | sed 's/.*: //' >"$FAKE_NOTES/$1.program"
while [ -n "${FAKE_WAIT:-}" ] && [ ! -e "$FAKE_NOTES/go" ]; do sleep 0.05; done
WINE
cat >"$work/bin/wineserver" <<'SERVER'
#!/usr/bin/env bash
[ "$1" != -p60 ] || taskset -pc $$ | sed 's/.*: //' >"$FAKE_NOTES/$FAKE_NAME.server"
SERVER
chmod +x "$work/bin"/*
failures=0
fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}
# The CPUs this test may use, one a line.
allowed=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
  awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }')
# Up to four of them, one session each.
some=$(head -n 4 <<<"$allowed" | paste -sd,)
count=$(tr ',' '\n' <<<"$some" | wc -l)
# Runs sessions NAME... at once on the CPUs given, then lets them end.
sessions() {  # cpus names...
  local cpus=$1 name pids=()
  shift
  rm -rf "$work/notes" && mkdir "$work/notes"
  for name in "$@"; do
    env PATH="$work/bin:$PATH" TMPDIR="$work/tmp" TDX_WINE_TEMPLATE="$work/template" \
      FAKE_NOTES="$work/notes" FAKE_NAME="$name" FAKE_WAIT=1 \
      taskset -c "$cpus" bash "$runner" "$name" &
    pids+=($!)
    # The next session starts once this one holds its CPU.
    until [ -e "$work/notes/$name.program" ]; do sleep 0.05; done
  done
  touch "$work/notes/go"
  for pid in "${pids[@]}"; do wait "$pid" || fail "session $pid ended with $?"; done
}
cpu_of() { cat "$work/notes/$1.program"; }

# One session: one CPU of those allowed, the server's too.
sessions "$some" a
grep -qxF "$(cpu_of a)" <<<"$allowed" || fail "one session: on '$(cpu_of a)', not one allowed CPU"
[ "$(cat "$work/notes/a.server")" = "$(cpu_of a)" ] ||
  fail "one session: the server on $(cat "$work/notes/a.server"), the program on $(cpu_of a)"

if [ "$count" -ge 2 ]; then
  # As many at once as CPUs: one each; one more shares one of them.
  names=(a b c d e)
  names=("${names[@]:0:count+1}")
  sessions "$some" "${names[@]}"
  taken=$(for name in "${names[@]:0:count}"; do cpu_of "$name"; done | sort -u | wc -l)
  [ "$taken" = "$count" ] || fail "$count sessions at once on $some: on $taken CPUs"
  for name in "${names[@]}"; do
    tr ',' '\n' <<<"$some" | grep -qxF "$(cpu_of "$name")" ||
      fail "session $name: on '$(cpu_of "$name")', not one of $some"
  done
else
  echo "one CPU allowed: the spread over CPUs is not shown"
fi

if [ "$failures" != 0 ]; then
  exit 1
fi
echo "wine-run.sh: the sessions' CPUs are as expected"
