#!/usr/bin/env bash
# scripts/install-deps.sh with stand-ins for dpkg-query (each package's status from PACKAGE_STATES,
# "install ok installed" for the rest), dpkg, sudo and apt-get, which note what they were asked to
# do and install nothing: exactly the packages that are not fully installed are installed.
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/install-deps.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-install-deps-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'QUERY'
#!/usr/bin/env bash
# dpkg-query -W -f='${Status}' PACKAGE
package=${!#}
for entry in $PACKAGE_STATES; do
  if [ "${entry%%=*}" = "$package" ]; then
    state=${entry#*=}
    [ "$state" != missing ] || { echo "dpkg-query: no packages found matching $package" >&2; exit 1; }
    printf '%s' "${state//_/ }"
    exit 0
  fi
done
printf 'install ok installed'
QUERY
cat >"$work/bin/dpkg" <<'DPKG'
#!/bin/sh
[ "$1" != --print-foreign-architectures ] || { echo i386; exit 0; }
echo "dpkg $*" >>"$CALL_LOG"
DPKG
printf '#!/bin/sh\necho "apt-get $*" >>"$CALL_LOG"\n' >"$work/bin/apt-get"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*

failures=0
# name | the packages' states (_ for a space) | the arguments | the packages it must install
cases=(
  "all installed|||"
  "half-installed|xvfb=install_ok_half-installed||xvfb"
  "unpacked, not configured|clang=install_ok_unpacked||clang"
  "removed, its configuration kept|wine64=deinstall_ok_config-files||wine64"
  "not known|python3=missing cmake=missing||cmake python3"
  "a Wine package, native only|xvfb=install_ok_half-installed|--native-only|"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name states args expected <<<"$c"
  log="$work/calls"
  : >"$log"
  status=0
  # shellcheck disable=SC2086
  env PATH="$work/bin:$PATH" CALL_LOG="$log" PACKAGE_STATES="$states" \
    bash "$script" $args >/dev/null 2>&1 || status=$?
  got=$(sed -n 's/^apt-get install -y -qq --no-install-recommends //p' "$log" | tr ' ' '\n' | sort | tr '\n' ' ')
  # shellcheck disable=SC2086 # each word a package
  want=$(printf '%s\n' $expected | sort | tr '\n' ' ')
  [ -n "$expected" ] || want=""
  if [ "$status" != 0 ] || [ "$got" != "$want" ]; then
    echo "FAILED: $name: status $status, installed: '${got}' (expected '${want}'); calls:"
    sed 's/^/  /' "$log"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
done
[ "$failures" = 0 ]
