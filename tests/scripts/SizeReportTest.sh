#!/usr/bin/env bash
# scripts/size-report.py on a small GNU ld map: each output section's size, and its bytes by
# where they came from (an archive by its name, the program's objects, its resources), a long
# input section name with its address on the next line, and a section discarded at address 0
# counted nowhere; an empty output section is not listed.
set -euo pipefail
report="$(cd "$(dirname "$0")/../.." && pwd)/scripts/size-report.py"
work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-size-report-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

cat >"$work/program.exe.map" <<'MAP'
Archive member included to satisfy reference by file (symbol)

/usr/lib/gcc/i686-w64-mingw32/12-posix/libstdc++.a(functexcept.o)
                              app/WinMain.cpp.obj (std::__throw_length_error(char const*))

Linker script and memory map

.text           0x00401000      0x200
 .text          0x00401000       0x80 app/WinMain.cpp.obj
 .text          0x00401080      0x100 /usr/lib/gcc/i686-w64-mingw32/12-posix/libstdc++.a(functexcept.o)
 .text.a_long_input_section_name
                0x00401180       0x40 lib/libtdx_shared.a(LibRegistry.cpp.obj)
 .text          0x00000000       0x10 app/Discarded.cpp.obj

.rsrc           0x00405000      0x300
 .rsrc          0x00405000      0x300 app/app.res

.tls            0x00406000        0x0
MAP

expected='section     bytes  largest contributors
.text          512  libstdc++.a 256, program objects 128, libtdx_shared.a 64
.rsrc          768  resources 768

by library, all sections
  resources                    768
  libstdc++.a                  256
  program objects              128
  libtdx_shared.a               64'
got=$(python3 "$report" "$work/program.exe.map")
if [ "$got" != "$expected" ]; then
  echo "FAILED: the report reads"; printf '%s\n' "$got" | sed 's/^/    /'
  echo "  not"; printf '%s\n' "$expected" | sed 's/^/    /'
  exit 1
fi
echo "ok: sections and contributors as the map gives them"
