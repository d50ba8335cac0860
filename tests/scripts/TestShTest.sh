#!/usr/bin/env bash
# scripts/test.sh with a stand-in cmake that notes each workflow it is asked for and fails the ones
# named in FAIL_WORKFLOWS: the win32 workflow runs only after the native one passed, and the script
# passes only when every workflow it ran did.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-test-sh-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The tree: the script, and an install-deps.sh with nothing to install (its own test is apart).
mkdir -p "$work/tree/scripts" "$work/bin"
cp "$root/scripts/test.sh" "$work/tree/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$work/tree/scripts/install-deps.sh"
cat >"$work/bin/cmake" <<'CMAKE'
#!/bin/sh
echo "$*" >>"$CMAKE_LOG"
case " $FAIL_WORKFLOWS " in *" $3 "*) exit 1 ;; esac
exit 0
CMAKE
chmod +x "$work/bin/cmake"

failures=0
# name | the workflows that fail | expected status | the workflows run, in order
cases=(
  "both pass||0|native win32"
  "native fails|native|1|native"
  "win32 fails|win32|1|native win32"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name failing expected ran <<<"$c"
  log="$work/cmake-${name// /-}.log"
  : >"$log"
  status=0
  env PATH="$work/bin:$PATH" CMAKE_LOG="$log" FAIL_WORKFLOWS="$failing" \
    bash "$work/tree/scripts/test.sh" >/dev/null 2>&1 || status=$?
  got=$(sed -n 's/^--workflow --preset \(.*\)$/\1/p' "$log" | tr '\n' ' ')
  if [ "$((status != 0))" != "$expected" ] || [ "$got" != "$ran " ]; then
    echo "FAILED: $name: status $status, ran: ${got:-nothing} (expected: $ran, status $([ "$expected" = 0 ] && echo 0 || echo "not 0"))"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
done
[ "$failures" = 0 ]
