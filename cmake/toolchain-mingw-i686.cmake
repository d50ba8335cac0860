# Cross-compiles 32-bit Windows binaries with mingw-w64. The win32 thread model comes first: its
# run-time takes Windows' own threads, where the posix model's libgcc and libstdc++ bring
# winpthreads (about 32 KB of the program). scripts/install-deps.sh installs it
# (g++-mingw-w64-i686-win32).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TDX_MINGW_TRIPLET i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${TDX_MINGW_TRIPLET}-gcc-win32 ${TDX_MINGW_TRIPLET}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${TDX_MINGW_TRIPLET}-g++-win32 ${TDX_MINGW_TRIPLET}-g++)
find_program(CMAKE_RC_COMPILER NAMES ${TDX_MINGW_TRIPLET}-windres)
if(NOT CMAKE_C_COMPILER OR NOT CMAKE_CXX_COMPILER OR NOT CMAKE_RC_COMPILER)
  message(FATAL_ERROR "mingw-w64 for ${TDX_MINGW_TRIPLET} was not found "
                      "(${TDX_MINGW_TRIPLET}-gcc-win32, -g++-win32, -windres): install "
                      "g++-mingw-w64-i686-win32 and binutils-mingw-w64-i686, for example with "
                      "bash scripts/install-deps.sh.")
endif()

# Release builds are optimised for size: -Os makes the program about 23 KB smaller than -O3, and the
# wipe's time is that of its registry calls (docs/benchmarks.md). CMake appends its -O3 to the
# _INIT flags, so these are the cache's first values; a build folder made before keeps its own
# until it is configured afresh (cmake --fresh).
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "Flags of the C compiler for Release builds")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "Flags of the C++ compiler for Release builds")

# Libraries, headers and packages come from the mingw-w64 tree and from the prefixes that the
# caller names (CMAKE_PREFIX_PATH, an install of this library, say), never from the build
# machine's own: its GoogleTest is not for Windows.
set(CMAKE_FIND_ROOT_PATH /usr/${TDX_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every test binary runs under Wine, in the throwaway prefix of the test run. The copy installed
# with the library's package has no scripts beside it, and runs nothing.
cmake_path(SET _tdx_wine_run NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh")
if(EXISTS "${_tdx_wine_run}")
  set(CMAKE_CROSSCOMPILING_EMULATOR "${_tdx_wine_run}")
endif()
