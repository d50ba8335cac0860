#!/usr/bin/env bash
# scripts/check-link-map.py on small GNU ld maps, with the members the program's link forbids: a
# map that lists a forbidden member under its full archive path (its reference on the next line,
# or on the same line) fails, names the member and what pulled it in, and removes the program; a
# clean map, or one with a member of that name from another archive, passes and keeps it; a file
# that lists no archive member is refused.
set -euo pipefail
checker="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-link-map.py"
work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-link-map-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

lib=/usr/lib/gcc/i686-w64-mingw32/12-posix
head='Archive member included to satisfy reference by file (symbol)\n\n'
clean="${lib}/libstdc++.a(bad_alloc.o)\n                              app/ThrowHelpers.cpp.obj (std::bad_alloc::~bad_alloc())\n"
tail='\nDiscarded input sections\n\n .text          0x00000000        0x0 app/WinMain.cpp.obj\n'
functexcept="${lib}/libstdc++.a(functexcept.o)\n                              app/libtdx_app_core.a(Layout.cpp.obj) (std::__throw_length_error(char const*))\n"
same_line='libstdc++.a(random.o)         lib/libtdx_shared.a(Wipe.cpp.obj) (std::random_device::_M_init(std::string const&))\n'
other_archive="${lib}/libother.a(functexcept.o)\n                              app/WinMain.cpp.obj (other_throw)\n"
# name | the map | expected status | what the error stream must say | whether the program stays
cases=(
  "a clean map|$head$clean$tail|0||yes"
  "functexcept.o under its full archive path|$head$clean$functexcept$tail|1|TDXRegistryWipe.exe links libstdc++.a(functexcept.o), for app/libtdx_app_core.a(Layout.cpp.obj) (std::__throw_length_error(char const*))|no"
  "a member and its reference on one line|$head$same_line$clean$tail|1|TDXRegistryWipe.exe links libstdc++.a(random.o), for lib/libtdx_shared.a(Wipe.cpp.obj)|no"
  "a member of that name from another archive|$head$other_archive$clean$tail|0||yes"
  "no list of archive members|$tail|1|lists no archive member: not a GNU ld map?|yes"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name map expected says stays <<<"$c"
  printf '%b' "$map" >"$work/program.exe.map"
  printf 'MZ' >"$work/TDXRegistryWipe.exe"
  got=0
  said=$(python3 "$checker" "$work/program.exe.map" "$work/TDXRegistryWipe.exe" \
    'libstdc++.a(functexcept.o)' 'libstdc++.a(random.o)' 2>&1) || got=$?
  kept=no
  [ ! -e "$work/TDXRegistryWipe.exe" ] || kept=yes
  if [ "$got" != "$expected" ] || [ "$kept" != "$stays" ] || [[ "$said" != *"$says"* ]] ||
    { [ -z "$says" ] && [ -n "$said" ]; }; then
    echo "FAILED: $name: status $got (expected $expected), program kept: $kept (expected $stays)"
    echo "  it said:"; printf '%s\n' "$said" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
done
[ "$failures" = 0 ]
