# How a test is built and run: the GoogleTest binaries of the suites, natively or under Wine, and
# the runs under Wine in their template prefixes. Under Wine a test runs as
#   scripts/wine-run.sh TEST  (the emulator)  with the ENVIRONMENT that tdx_wine_test sets,
# and wine-run.sh reads scripts/run.env through scripts/run-env.sh; CTest reads the same file
# through cmake/run-env.cmake. Included once, by tests/CMakeLists.txt, after GoogleTest is found.

# tdx_wine_test's keywords: its flags, its one-value and its many-value options.
set(TDX_WINE_TEST_FLAGS DISPLAY PLAIN_FONTS)
set(TDX_WINE_TEST_VALUES PREFIX DPI)
set(TDX_WINE_TEST_LISTS HIDE_FONTS ENVIRONMENT)

if(CMAKE_CROSSCOMPILING)
  # The kinds of Wine prefix a test can run in (its WINEARCH). For each, one throwaway template
  # prefix for the whole run, made by the fixture wine_<kind>; each test works in its own copy.
  # win64: the WoW64 of 64-bit Windows, where users run the program. Unmanaged windows: the
  # tests' screens have no window manager (scripts/wine-prefix.sh).
  set(TDX_WINE_PREFIX_KINDS win32 win64)
  foreach(kind IN LISTS TDX_WINE_PREFIX_KINDS)
    add_test(NAME wine_prefix_${kind}
             COMMAND "${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh" --cached --arch ${kind}
                     --unmanaged
                     "${CMAKE_BINARY_DIR}/wine-template-${kind}")
    set_tests_properties(wine_prefix_${kind} PROPERTIES FIXTURES_SETUP wine_${kind} TIMEOUT 300)
  endforeach()
endif()

# tdx_compiler_args(VAR): in VAR, the -D arguments that hand a script run by cmake -P the
# compilers of this build, as build_options (tests/support/Run.cmake) reads them: TOOLCHAIN when it
# cross-compiles, else C_COMPILER and CXX_COMPILER.
function(tdx_compiler_args var)
  if(CMAKE_CROSSCOMPILING)
    set(args -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE})
  else()
    set(args -DC_COMPILER=${CMAKE_C_COMPILER} -DCXX_COMPILER=${CMAKE_CXX_COMPILER})
  endif()
  set(${var} ${args} PARENT_SCOPE)
endfunction()

# tdx_wine_test(TEST [PREFIX kind] [DISPLAY] [DPI n] [HIDE_FONTS glob...] [PLAIN_FONTS]
#               [ENVIRONMENT var=value...]): runs TEST under scripts/wine-run.sh in a copy of the
# template prefix of its kind (win32 unless given), on a display, at a screen DPI, without the
# fonts that the globs match, without the scripts' face replacements, with more variables.
function(tdx_wine_test test)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "${TDX_WINE_TEST_FLAGS}" "${TDX_WINE_TEST_VALUES}"
                        "${TDX_WINE_TEST_LISTS}")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tdx_wine_test(${test}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_PREFIX)
    set(ARG_PREFIX win32)
  endif()
  if(NOT ARG_PREFIX IN_LIST TDX_WINE_PREFIX_KINDS)
    message(FATAL_ERROR "tdx_wine_test(${test}): no Wine prefix of kind '${ARG_PREFIX}' "
                        "(kinds: ${TDX_WINE_PREFIX_KINDS})")
  endif()
  # TDX_WINE_ARCH: the kind, so that a test can check that it runs in a prefix of that kind.
  set(env "TDX_WINE_TEMPLATE=${CMAKE_BINARY_DIR}/wine-template-${ARG_PREFIX}"
          "TDX_WINE_ARCH=${ARG_PREFIX}")
  # The label "display": the tests that show windows (scripts/wine-run.sh says where).
  set(labels)
  if(ARG_DISPLAY)
    list(APPEND env "TDX_NEEDS_DISPLAY=1")
    set(labels display)
  endif()
  if(DEFINED ARG_DPI)
    list(APPEND env "TDX_DPI=${ARG_DPI}")
  endif()
  if(ARG_HIDE_FONTS)
    list(JOIN ARG_HIDE_FONTS " " fonts)
    list(APPEND env "TDX_HIDE_FONTS=${fonts}")
  endif()
  if(ARG_PLAIN_FONTS)
    list(APPEND env "TDX_PLAIN_FONTS=1")
  endif()
  list(APPEND env ${ARG_ENVIRONMENT})
  set_tests_properties(${test} PROPERTIES
    FIXTURES_REQUIRED wine_${ARG_PREFIX} ENVIRONMENT "${env}" TIMEOUT 900 LABELS "${labels}")
endfunction()

# tdx_add_test(NAME SOURCES... [LIBS ...] [tdx_wine_test's options]): a GoogleTest binary run
# natively or under Wine (tdx_wine_test says how). From the first of tdx_wine_test's keywords on,
# the arguments are tdx_wine_test's and go to it as they are.
function(tdx_add_test name)
  set(own ${ARGN})
  set(wine)
  foreach(keyword IN LISTS TDX_WINE_TEST_FLAGS TDX_WINE_TEST_VALUES TDX_WINE_TEST_LISTS)
    list(FIND own ${keyword} at)
    if(at GREATER_EQUAL 0)
      list(SUBLIST own ${at} -1 tail)
      list(SUBLIST own 0 ${at} own)
      list(PREPEND wine ${tail})
    endif()
  endforeach()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${own})
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_SOURCES)
    list(JOIN ARGN " " given)
    message(FATAL_ERROR "tdx_add_test(${name}): SOURCES first, then LIBS, then tdx_wine_test's "
                        "options; not ${given}")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tdx_test_support tdx_app_identity ${ARG_LIBS} GTest::gmock
                                        GTest::gtest_main)
  tdx_compile_options(${name})
  # Its variants run on a display too.
  if(DISPLAY IN_LIST wine)
    set_property(TARGET ${name} PROPERTY TDX_DISPLAY TRUE)
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    tdx_wine_test(${name} ${wine})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# tdx_add_test_variant(NAME OF BINARY [tdx_wine_test's options]): one more run under Wine of the
# test binary BINARY of tdx_add_test, on a display if BINARY's runs are.
function(tdx_add_test_variant name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "OF" "")
  if(NOT CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR "tdx_add_test_variant(${name}): variants are runs under Wine")
  endif()
  get_target_property(display ${ARG_OF} TDX_DISPLAY)
  set(run ${ARG_UNPARSED_ARGUMENTS})
  if(display)
    list(APPEND run DISPLAY)
  endif()
  add_test(NAME ${name} COMMAND ${ARG_OF})
  tdx_wine_test(${name} ${run})
endfunction()

# tdx_add_e2e_test(NAME tdx_add_test's arguments...): a test on a display that drives the built
# program, started and worked from outside in the same Wine prefix, through the WiperE2eFixture
# of tests/support/e2e/.
function(tdx_add_e2e_test name)
  tdx_add_test(${name} ${ARGN} DISPLAY)
  target_link_libraries(${name} PRIVATE tdx_e2e_support)
  add_dependencies(${name} TDXRegistryWipe)
endfunction()

# tdx_add_wiper_build(NAME SOURCES... [LIBS libs...]): the program built again from its entry
# point, window and resources, with a test's own sources beside them.
function(tdx_add_wiper_build name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LIBS")
  add_executable(${name} WIN32 "${PROJECT_SOURCE_DIR}/app/WinMain.cpp" ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tdx_app_core tdx_app_identity tdx_app_runtime
                                        tdx_app_manifest tdx_resources ${ARG_LIBS})
  tdx_compile_options(${name})
endfunction()
