#!/usr/bin/env bash
# Lint checks run as tests.
#   lint.sh format SOURCE_DIR          every C++ file obeys .clang-format
#   lint.sh tidy SOURCE_DIR BUILD_DIR  the project's own sources pass .clang-tidy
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
    args=(-quiet -p "$build")
    if grep -q 'mingw32' "$build/compile_commands.json"; then
      # clang needs mingw's own C++ headers and target to read the Windows build.
      args+=(-extra-arg=--target=i686-w64-mingw32 -extra-arg=-nostdinc++
             -extra-arg=-Wno-unknown-warning-option)
      while read -r dir; do
        args+=("-extra-arg=-isystem$dir")
      done < <(echo | i686-w64-mingw32-g++-posix -E -x c++ - -v 2>&1 |
               sed -n '/#include <...> search starts here/,/End of search list/p' | grep '^ ' | sed 's/^ *//')
    fi
    # Only the project's own translation units: not GoogleTest, not generated files.
    run-clang-tidy "${args[@]}" -j "$(nproc)" "^$src/(lib|app|tests|bench|fuzz)/.*\.cpp$" >"$build/clang-tidy.log" 2>&1 ||
      { sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" | grep -E -A2 'warning:|error:' ; exit 1; }
    ;;
  *)
    echo "usage: lint.sh format|tidy SOURCE_DIR [BUILD_DIR]" >&2
    exit 2
    ;;
esac
