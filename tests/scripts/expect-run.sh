# shellcheck shell=bash
# Sourced by the Wine runner's tests. expect_run NAME STATUS REPORTED COMMAND...: runs COMMAND
# (a run of scripts/wine-run.sh) and checks that it ends with STATUS and that its error stream
# names Wine's crash after a passing run exactly when REPORTED is yes; counts the failures.
failures=0
expect_run() {
  local name=$1 expected=$2 reported=$3 got=0 stderr said=no
  shift 3
  stderr=$("$@" 2>&1 >/dev/null) || got=$?
  [[ "$stderr" == *"Wine crashed (status 139) after the test program reported every case passed"* ]] && said=yes
  if [ "$got" != "$expected" ] || [ "$said" != "$reported" ]; then
    echo "FAILED: $name: status $got (expected $expected), Wine's crash reported: $said (expected $reported)"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}
