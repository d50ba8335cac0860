# The build's flags, as INTERFACE targets that the project's targets link: warnings are errors;
# Windows builds pin the API level, link their executables statically and guard their stacks.

# The oldest Windows the program runs on: Windows 7.
set(TDX_WINNT_VERSION 0x0601)

# tdx_platform: what every Windows program of the family takes with the library, here and in the
# installed package (Tandrel::platform, which the library's targets link): the API level of the
# oldest Windows it runs on, and the compiler's run-time linked in, so that whatever links (a
# program or a DLL) needs none of the compiler's DLLs beside it. Static and object libraries have
# no link of their own.
add_library(tdx_platform INTERFACE)
if(WIN32)
  target_compile_definitions(tdx_platform INTERFACE _WIN32_WINNT=${TDX_WINNT_VERSION}
                                                    WINVER=${TDX_WINNT_VERSION})
  if(MINGW)
    target_link_options(tdx_platform INTERFACE -static -static-libgcc -static-libstdc++)
  endif()
endif()

# tdx_build_flags: the compiler's and the linker's flags of every target of the build.
add_library(tdx_build_flags INTERFACE)
target_link_libraries(tdx_build_flags INTERFACE tdx_platform)
if(MSVC)
  target_compile_options(tdx_build_flags INTERFACE /W4 /WX)
else()
  target_compile_options(tdx_build_flags INTERFACE -Wall -Wextra -Wpedantic -Wconversion -Wshadow
                                                   -Wnon-virtual-dtor -Wold-style-cast -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports false overlaps inside libstdc++'s std::string at -O2 and above (GCC PR 105329).
    target_compile_options(tdx_build_flags INTERFACE -Wno-restrict)
  endif()
endif()
if(WIN32)
  target_compile_definitions(tdx_build_flags INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX STRICT)
  # Every function and datum in a section of its own, so that the link can leave out what
  # nothing calls.
  target_compile_options(tdx_build_flags INTERFACE -ffunction-sections -fdata-sections)
  # The same bytes from any folder: no source or build path in what the compiler writes
  # (__FILE__, debug information).
  target_compile_options(tdx_build_flags INTERFACE
    $<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                                -ffile-prefix-map=${PROJECT_BINARY_DIR}/=>)
endif()
if(TDX_SANITIZE)
  # -O1, as the sanitizers advise: fast enough, with stack traces that still hold.
  target_compile_options(tdx_build_flags INTERFACE -fsanitize=address,undefined
                                                   -fno-omit-frame-pointer
                                                   -fno-sanitize-recover=undefined -O1)
  target_link_options(tdx_build_flags INTERFACE -fsanitize=address,undefined)
endif()

# tdx_build: those flags and, on Windows, stack canaries in every function with an array or an
# address taken.
add_library(tdx_build INTERFACE)
target_link_libraries(tdx_build INTERFACE tdx_build_flags)
if(WIN32)
  target_compile_options(tdx_build INTERFACE -fstack-protector-strong)
endif()

# tdx_compile_options(TARGET): TARGET takes the build's flags, which only the build tree's
# targets carry (the installed package names neither the flags nor their paths), and on Windows
# the stack protector's canary and check. These come from tdx_stack_guard (lib/runtime), seeded
# without CryptoAPI, which takes tdx_build_flags alone; no -fstack-protector at the link, so
# GCC's libssp, which would load CryptoAPI's DLLs at every start, is never linked. A static
# library hands the guard on to whatever links it.
function(tdx_compile_options target)
  target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:tdx_build>)
  if(WIN32)
    target_link_libraries(${target} PRIVATE tdx_stack_guard)
  endif()
endfunction()

# The flags of an executable that users download: no symbols or debug sections, no code that
# nothing calls (every Windows object has a section for each function and datum), ASLR, NX,
# terminal-server aware, and the subsystem and OS version of the oldest Windows it runs on
# (6.1, Windows 7), as its manifest and the API level say. 32-bit images have no high-entropy ASLR.
# No link time in the header, so that one commit always gives the same file (the checksum, which
# the linker writes, then follows from the bytes alone).
function(tdx_release_options target)
  if(NOT MINGW)
    return()
  endif()
  math(EXPR major "${TDX_WINNT_VERSION} >> 8")
  math(EXPR minor "${TDX_WINNT_VERSION} & 255")
  # The map tells what each library brings in: scripts/size-report.py reads it.
  target_link_options(${target} PRIVATE -s LINKER:--gc-sections
    LINKER:-Map=$<TARGET_FILE:${target}>.map
    LINKER:--dynamicbase,--nxcompat,--tsaware,--no-insert-timestamp
    LINKER:--major-subsystem-version,${major},--minor-subsystem-version,${minor}
    LINKER:--major-os-version,${major},--minor-os-version,${minor})
endfunction()
