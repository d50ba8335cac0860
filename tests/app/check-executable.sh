#!/usr/bin/env bash
# Checks the program file: a 32-bit Windows GUI executable that imports only DLLs every Windows
# has (so nothing needs to stand beside it) and carries its DPI-aware manifest.
set -euo pipefail
exe="$1"
objdump=i686-w64-mingw32-objdump
fail() { echo "FAIL: $*" >&2; exit 1; }

headers=$("$objdump" -p "$exe")
"$objdump" -f "$exe" | grep -q 'file format pei-i386' || fail "not a 32-bit x86 PE file"
grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "not a GUI subsystem program"

allowed='^(advapi32|gdi32|kernel32|msvcrt|ntdll|user32|version)\.dll$'
while read -r dll; do
  [[ "${dll,,}" =~ $allowed ]] || fail "imports $dll, which is not part of Windows"
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")

grep -aq '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>' \
  "$exe" || fail "no DPI-aware manifest"
echo "ok: $(basename "$exe") is a self-contained 32-bit GUI program"
