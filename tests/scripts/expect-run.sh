# shellcheck shell=bash
# Sourced by the Wine runner's tests. expect_run NAME STATUS REPORTED COMMAND...: runs COMMAND
# (a run of scripts/wine-run.sh) and checks that it ends with STATUS and that its error stream
# names Wine's crash after a passing run exactly when REPORTED is yes; counts the failures.
failures=0
expect_run() {
  local name=$1 expected=$2 reported=$3 got=0 stdout stderr said=no
  shift 3
  stdout=$(mktemp)
  stderr=$("$@" 2>&1 >"$stdout") || got=$?
  [[ "$stderr" == *"Wine crashed (status 139) after the test program reported every case passed"* ]] && said=yes
  if [ "$got" != "$expected" ] || [ "$said" != "$reported" ]; then
    echo "FAILED: $name: status $got (expected $expected), Wine's crash reported: $said (expected $reported)"
    echo "  its output:"; sed 's/^/    /' "$stdout" | cat -A
    echo "  its error stream:"; printf '%s\n' "$stderr" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
  rm -f "$stdout"
}
