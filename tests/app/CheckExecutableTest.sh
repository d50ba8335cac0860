#!/usr/bin/env bash
# scripts/check-executable.sh refuses what it checks for: a console program, the release program
# with one import renamed to a DLL that only contains a KnownDLL's name, and the release program
# against a bound one byte below its size, which it meets exactly.
#   CheckExecutableTest.sh CHECKER RELEASE_EXE CONSOLE_EXE
set -euo pipefail
checker=$1 release=$2 console=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-check-executable-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# ADVAPI32.dll, at its own length, as a name that holds gdi32.dll without being it.
python3 - "$release" "$work/TDXRegistryWipe.exe" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
assert data.count(b"ADVAPI32.dll") == 1, "ADVAPI32.dll is not named once"
open(sys.argv[2], "wb").write(data.replace(b"ADVAPI32.dll", b"XXXGDI32.dll"))
PY

# name | program | what the error stream must say
cases=(
  "a console program|$console|not a GUI subsystem program"
  "an import that only contains a KnownDLL's name|$work/TDXRegistryWipe.exe|imports XXXGDI32.dll, which is not a KnownDLL"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name program says <<<"$c"
  got=0
  said=$(bash "$checker" "$program" 2>&1) || got=$?
  if [ "$got" != 1 ] || [[ "$said" != *"$says"* ]]; then
    echo "FAILED: $name: status $got (expected 1), it said: $said"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
done
size=$(stat -c %s "$release")
if ! bash "$checker" --max-bytes "$size" "$release" >/dev/null ||
  bash "$checker" --max-bytes $((size - 1)) "$release" >/dev/null 2>&1; then
  echo "FAILED: a bound of the program's own size, $size bytes, is not the first it meets"
  failures=$((failures + 1))
else
  echo "ok: the bound is met at $size bytes and not at one fewer"
fi
[ "$failures" = 0 ]
