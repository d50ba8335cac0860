# shellcheck shell=bash
# Sourced by the Wine runner's tests; each check counts its failures in $failures.
failures=0
crashed="Wine crashed (status 139) after the test program reported every case passed"

# expect_said NAME STATUS SAYS NOT_SAYS COMMAND...: runs COMMAND (a run of scripts/wine-run.sh)
# and checks that it ends with STATUS and that its error stream holds SAYS and not NOT_SAYS
# (either may be empty: no check).
expect_said() {
  local name=$1 expected=$2 says=$3 not_says=$4 got=0 stdout stderr said=yes
  shift 4
  stdout=$(mktemp)
  stderr=$("$@" 2>&1 >"$stdout") || got=$?
  [ -z "$says" ] || [[ "$stderr" == *"$says"* ]] || said=no
  [ -z "$not_says" ] || [[ "$stderr" != *"$not_says"* ]] || said=no
  if [ "$got" != "$expected" ] || [ "$said" != yes ]; then
    echo "FAILED: $name: status $got (expected $expected), said what it must: $said"
    echo "  its output:"; sed 's/^/    /' "$stdout" | cat -A
    echo "  its error stream:"; printf '%s\n' "$stderr" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
  rm -f "$stdout"
}

# expect_run NAME STATUS REPORTED COMMAND...: as expect_said, where the error stream names Wine's
# crash after a passing run exactly when REPORTED is yes.
expect_run() {
  local name=$1 expected=$2 reported=$3
  shift 3
  if [ "$reported" = yes ]; then
    expect_said "$name" "$expected" "$crashed" "" "$@"
  else
    expect_said "$name" "$expected" "" "$crashed" "$@"
  fi
}
