# Cross-compiles 32-bit Windows binaries with mingw-w64. The posix thread model comes first, for
# std::mutex in GoogleTest; scripts/install-deps.sh installs it (g++-mingw-w64-i686).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TDX_MINGW_TRIPLET i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${TDX_MINGW_TRIPLET}-gcc-posix ${TDX_MINGW_TRIPLET}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${TDX_MINGW_TRIPLET}-g++-posix ${TDX_MINGW_TRIPLET}-g++)
find_program(CMAKE_RC_COMPILER NAMES ${TDX_MINGW_TRIPLET}-windres)
if(NOT CMAKE_C_COMPILER OR NOT CMAKE_CXX_COMPILER OR NOT CMAKE_RC_COMPILER)
  message(FATAL_ERROR "mingw-w64 for ${TDX_MINGW_TRIPLET} was not found "
                      "(${TDX_MINGW_TRIPLET}-gcc-posix, -g++-posix, -windres): install "
                      "g++-mingw-w64-i686 and binutils-mingw-w64-i686, for example with "
                      "bash scripts/install-deps.sh.")
endif()

# Libraries, headers and packages come from the mingw-w64 tree and from the prefixes that the
# caller names (CMAKE_PREFIX_PATH, an install of this library, say), never from the build
# machine's own: its GoogleTest is not for Windows.
set(CMAKE_FIND_ROOT_PATH /usr/${TDX_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every test binary runs under Wine, in the throwaway prefix of the test run.
cmake_path(SET CMAKE_CROSSCOMPILING_EMULATOR NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh")
