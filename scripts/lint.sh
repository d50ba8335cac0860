#!/usr/bin/env bash
# Lint checks run as tests.
#   lint.sh format SOURCE_DIR               every C++ file obeys .clang-format
#   lint.sh tidy SOURCE_DIR BUILD_DIR CXX [JOBS [SHARD COUNT]]
#                                           the project's own sources pass .clang-tidy; CXX is
#                                           the build's C++ compiler; JOBS clang-tidy processes
#                                           at once (as many as CPUs unless given); SHARD of
#                                           COUNT: only every COUNT-th source from the SHARD-th
#                                           (1 to COUNT) of the sorted list
set -euo pipefail
mode="$1"
src="$2"
cd "$src"
case "$mode" in
  format)
    git ls-files -- '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
    ;;
  tidy)
    build="$3"
    cxx="$4"
    jobs="${5:-$(nproc)}"
    shard="${6:-1}"
    count="${7:-1}"
    args=(-quiet -p "$build")
    target=$("$cxx" -dumpmachine)
    if [[ "$target" == *mingw32* ]]; then
      # clang needs mingw's own C++ headers and target to read the Windows build.
      args+=("-extra-arg=--target=$target" -extra-arg=-nostdinc++
             -extra-arg=-Wno-unknown-warning-option)
      while read -r dir; do
        args+=("-extra-arg=-isystem$dir")
      done < <(echo | "$cxx" -E -x c++ - -v 2>&1 |
               sed -n '/#include <...> search starts here/,/End of search list/p' | grep '^ ' | sed 's/^ *//')
    fi
    # Only the project's own translation units of the build, not GoogleTest nor generated files;
    # of them, those of the shard, named exactly.
    files=$(python3 -c 'import json, sys; print("\n".join(e["file"] for e in json.load(sys.stdin)))' \
      <"$build/compile_commands.json" | { grep -E "^$src/(lib|app|tests|bench|fuzz)/.*\.cpp$" || true; } |
      cut -c"$((${#src} + 2))"- | LC_ALL=C sort -u | awk -v shard="$shard" -v count="$count" '(NR - shard) % count == 0' |
      sed 's/[].^$*+?(){}|\\[]/\\&/g' | paste -sd'|')
    log="$build/clang-tidy-$shard-of-$count.log"
    [ -z "$files" ] ||
      run-clang-tidy "${args[@]}" -j "$jobs" "^$src/($files)$" >"$log" 2>&1 ||
      { sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E -A2 'warning:|error:' ; exit 1; }
    ;;
  *)
    echo "usage: lint.sh format SOURCE_DIR | lint.sh tidy SOURCE_DIR BUILD_DIR CXX [JOBS [SHARD COUNT]]" >&2
    exit 2
    ;;
esac
