#!/usr/bin/env bash
# scripts/wine-prefix.sh --cached, the test run's template prefix, with stand-ins for Wine that
# make a small prefix and count how often one is made: the template is kept while nothing it is
# made from has changed, and made again when one of its inputs or one of its files changes; a
# make that fails leaves no stamp that passes.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-wine-prefix-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The script in a tree of its own, with what it reads, so that a row can change their bytes.
mkdir -p "$work/tree/scripts" "$work/bin"
cp "$root"/scripts/{wine-prefix.sh,run-env.sh,run.env} "$work/tree/scripts/"
cat >"$work/bin/wineboot" <<'BOOT'
#!/bin/sh
echo made >>"$FAKE_LOG"
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
echo "REGISTRY 2" >"$WINEPREFIX/system.reg"
[ "${FAKE_BOOT_FAILS:-0}" = 0 ] || exit 1
echo "REGISTRY 2" >"$WINEPREFIX/user.reg"
BOOT
cat >"$work/bin/wine" <<'WINE'
#!/bin/sh
case "$1" in
  --version) echo "$FAKE_WINE_VERSION" ;;
  reg) echo "$*" >>"$WINEPREFIX/user.reg" ;;
esac
WINE
printf '#!/bin/sh\nexit 0\n' >"$work/bin/wineserver"
chmod +x "$work/bin"/*
export PATH="$work/bin:$PATH" FAKE_LOG="$work/made.log" FAKE_WINE_VERSION="wine-8.0 (Debian 8.0~repack-4)"
: >"$FAKE_LOG"
template="$work/build/wine-template-win32"
arch=win32
options=()

failures=0
fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}
makes() { wc -l <"$FAKE_LOG"; }
run_maker() {
  bash "$work/tree/scripts/wine-prefix.sh" --cached --arch "$arch" "${options[@]}" "$template"
}

# name | what the row changes before the run (a shell command) | made or kept
rows=(
  "the first run||made"
  "nothing changed||kept"
  "nothing changed, once more||kept"
  "Wine's version|FAKE_WINE_VERSION='wine-9.0'|made"
  "the same Wine again||kept"
  "the script's bytes|echo '# one more line' >>\"\$work/tree/scripts/wine-prefix.sh\"|made"
  "the run environment it reads|echo '# one more line' >>\"\$work/tree/scripts/run.env\"|made"
  "a Wine variable of the caller|export WINEDLLOVERRIDES='mscoree='|made"
  "a file of the template, changed in place through a link|echo more >>\"\$template/user.reg\"|made"
  "the kind of prefix|arch=win64|made"
  "unmanaged windows|options=(--unmanaged)|made"
  "unmanaged windows again||kept"
  "the stamp removed|rm \"\$template.stamp\"|made"
  "nothing changed at the end||kept"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name change expected <<<"$row"
  eval "$change"
  before=$(makes)
  inode=$(stat -c %i "$template/system.reg" 2>/dev/null || echo none)
  if ! run_maker; then
    fail "$name: the make failed"
    continue
  fi
  if [ "$(makes)" != "$before" ]; then got=made; else got=kept; fi
  # Kept means the very same files, not a copy made again.
  [ "$got" = made ] || [ "$(stat -c %i "$template/system.reg")" = "$inode" ] || got="made (other files)"
  [ "$got" = "$expected" ] || fail "$name: the template was $got, expected $expected"
  [ -f "$template.stamp" ] || fail "$name: no stamp after the run"
done
grep -qF "X11 Driver /v Managed /t REG_SZ /d N" "$template/user.reg" ||
  fail "--unmanaged: the template's windows are left to a window manager"

# A make that fails after its inputs changed leaves no stamp; with the old inputs back, the
# half-made prefix is not taken for the template that the old stamp named.
FAKE_WINE_VERSION='wine-10.0' FAKE_BOOT_FAILS=1 run_maker 2>/dev/null &&
  fail "a make whose wineboot failed: the script succeeded"
[ ! -e "$template.stamp" ] || fail "a make whose wineboot failed: a stamp was left"
before=$(makes)
run_maker || fail "after a failed make: the make failed"
[ "$(makes)" != "$before" ] || fail "after a failed make: the half-made template was kept"
[ -f "$template/user.reg" ] || fail "after a failed make: the template has no user.reg"

if [ "$failures" != 0 ]; then
  exit 1
fi
echo "wine-prefix.sh --cached: ${#rows[@]} rows and a failed make passed"
