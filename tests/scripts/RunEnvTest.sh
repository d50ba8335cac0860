#!/usr/bin/env bash
# The run environment's two readers, the shell's (scripts/run-env.sh) and CTest's
# (cmake/run-env.cmake), over one small run.env of the awkward kinds of line: each must give every
# variable the rest of its line, exactly, unless the caller has set it to something not empty.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-run-env-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/cmake"
cp "$root/scripts/run-env.sh" "$work/scripts/"
cp "$root/cmake/run-env.cmake" "$work/cmake/"
# The last line has no newline.
printf '%s\n' '# a comment' '' 'TDX_A=x=y:z' 'TDX_B=two  words ' 'TDX_C=' 'TDX_D=*$HOME' >"$work/scripts/run.env"
printf 'TDX_E=last' >>"$work/scripts/run.env"

shell_reads() {  # name, then the caller's NAME=value settings
  local name=$1
  shift
  env -i PATH="$PATH" "$@" bash -c '. "$1/scripts/run-env.sh"; printf "%s|%s" "${!2-unset}" "$(printenv "$2" || echo unexported)"' \
    _ "$work" "$name"
}
ctest_reads() {
  local name=$1
  shift
  printf 'include("%s/cmake/run-env.cmake")\nmessage("$ENV{%s}")\n' "$work" "$name" >"$work/read.cmake"
  env -i PATH="$PATH" "$@" cmake -P "$work/read.cmake" 2>&1
}

failures=0
check() {  # what, got, expected
  if [ "$2" != "$3" ]; then
    echo "FAILED: $1: got '$2', expected '$3'"
    failures=$((failures + 1))
  fi
}
# name | the caller's setting | the value each reader must give
cases=(
  "TDX_A||x=y:z"
  "TDX_B||two  words "
  "TDX_C||"
  'TDX_D||*$HOME'
  "TDX_E||last"
  "TDX_A|TDX_A=mine|mine"
  "TDX_A|TDX_A=|x=y:z"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name caller expected <<<"$c"
  set -- ${caller:+"$caller"}
  check "shell, $name, caller '$caller'" "$(shell_reads "$name" "$@")" "$expected|$expected"
  check "CTest, $name, caller '$caller'" "$(ctest_reads "$name" "$@")" "$expected"
done
check "shell leaves its own names" "$(env -i PATH="$PATH" bash -c '. "$1/scripts/run-env.sh"; compgen -v _tdx_ || true' _ "$work")" ""

# A ';' would split the line in CMake's list: CTest refuses the file rather than misread it.
printf 'TDX_F=a;b\n' >"$work/scripts/run.env"
if ctest_reads TDX_F >/dev/null; then
  echo "FAILED: CTest read a line with ';'"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "run-env readers: all cases passed"
exit "$((failures > 0))"
