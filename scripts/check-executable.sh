#!/usr/bin/env bash
# Checks a program file that users download:
#   check-executable.sh EXE                  the release program: a stripped, hardened 32-bit GUI
#                                            executable with its DPI-aware manifest
#   check-executable.sh --max-bytes N EXE    the same, and the file is at most N bytes
#   check-executable.sh --imports-only EXE   any program of the family, e.g. a library consumer
# Either way every DLL it imports must be one that Windows always takes from its own folder
# (a KnownDLL), so that no DLL lying beside the program can be loaded in its place.
set -euo pipefail
imports_only=0
max_bytes=
if [ "${1:-}" = --imports-only ]; then
  imports_only=1
  shift
elif [ "${1:-}" = --max-bytes ]; then
  [[ "${2:-}" =~ ^[0-9]+$ ]] || { echo "check-executable.sh: --max-bytes needs a number of bytes" >&2; exit 2; }
  max_bytes="$2"
  shift 2
fi
exe="$1"
objdump=i686-w64-mingw32-objdump
fail() { echo "FAIL: $(basename "$exe"): $*" >&2; exit 1; }

headers=$("$objdump" -p "$exe")
"$objdump" -f "$exe" | grep -q 'file format pei-i386' || fail "not a 32-bit x86 PE file"

# The DLLs it may import, from the one list, which the DLL-planting test reads too.
list="$(dirname "$0")/known-dlls.txt"
names=$(grep -v -e '^#' -e '^$' "$list")
grep -qvx '[a-z0-9_]\+' <<<"$names" && fail "$list: not one DLL name (a-z, 0-9, _) a line: $(grep -vx '[a-z0-9_]\+' <<<"$names" | head -1)"
known="^($(paste -sd'|' <<<"$names"))\.dll$"
while read -r dll; do
  [[ "${dll,,}" =~ $known ]] || fail "imports $dll, which is not a KnownDLL: a copy beside the program would be loaded"
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
# The stack protector's canary is seeded without CryptoAPI (lib/runtime): GCC's libssp, which seeds
# it through CryptoAPI and so loads rsaenh, crypt32 and bcrypt at every start, is not linked.
if grep -qE '^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+Crypt' <<<"$headers"; then
  fail "calls CryptoAPI ($(grep -oE 'Crypt[A-Za-z]+' <<<"$headers" | sort -u | tr '\n' ' ')): is libssp linked?"
fi
if [ "$imports_only" = 1 ]; then
  echo "ok: $(basename "$exe") imports only KnownDLLs"
  exit 0
fi

field() { sed -n "s/^$1[[:space:]]\+//p" <<<"$headers"; }
[[ "$(field Subsystem)" == 00000002* ]] || fail "not a GUI subsystem program"
[ "$(field MajorSubsystemVersion).$(field MinorSubsystemVersion)" = 6.1 ] ||
  fail "subsystem version $(field MajorSubsystemVersion).$(field MinorSubsystemVersion), not 6.1 (Windows 7)"
[ "$(field MajorOSystemVersion).$(field MinorOSystemVersion)" = 6.1 ] ||
  fail "OS version $(field MajorOSystemVersion).$(field MinorOSystemVersion), not 6.1 (Windows 7)"

characteristics=$((16#$(field DllCharacteristics)))
for flag in 0x0040:DYNAMIC_BASE 0x0100:NX_COMPAT 0x8000:TERMINAL_SERVER_AWARE; do
  (( characteristics & ${flag%%:*} )) || fail "DllCharacteristics $(field DllCharacteristics) lacks ${flag#*:}"
done
# ASLR needs the relocations that --dynamicbase keeps.
sections=$("$objdump" -h "$exe")
grep -q ' \.reloc ' <<<"$sections" || fail "no .reloc section"

# Stripped: no COFF symbol table and no debug sections.
if "$objdump" -f "$exe" | grep -q 'HAS_SYMS'; then
  fail "carries a symbol table"
fi
if grep -q ' \.debug_' <<<"$sections"; then
  fail "carries debug sections"
fi

grep -aq '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>' \
  "$exe" || fail "no DPI-aware manifest"
size=$(stat -c %s "$exe")
if [ -n "$max_bytes" ] && (( size > max_bytes )); then
  fail "$size bytes, more than the $max_bytes it may have"
fi
echo "ok: $(basename "$exe") is a stripped, hardened 32-bit GUI program of $size bytes" \
  "(DllCharacteristics $(field DllCharacteristics), subsystem 6.1) importing only KnownDLLs"
