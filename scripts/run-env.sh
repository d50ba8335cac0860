# The environment in which the project runs its programs, in one place: sourced by
# scripts/run.sh, scripts/wine-prefix.sh, scripts/wine-run.sh, bench/run-wine.sh and fuzz/run.sh, and
# read by CTest (cmake/run-env.cmake) for every test. A value the caller has set wins. CTest reads
# the lines as they stand: keep each to export NAME="${NAME:-value}".

# Wine: quiet, and without the prompts to install Mono and Gecko.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# The sanitizers of the native build: leaks are errors, and the first fault ends the program.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
