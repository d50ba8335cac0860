# Builds the consumer project of this folder against the library, once through an install of it
# and find_package(Tandrel), once through add_subdirectory, and runs it (under Wine when
# cross-compiling, in a private copy of the test run's prefix). When cross-compiling, the package
# is this build's own install and the consumer takes the toolchain from it; natively, where this
# build carries the sanitizers, a build of the library without them is installed.
tdx_compiler_args(compilers)
foreach(mode IN ITEMS package subdirectory)
  set(args -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/consumer-${mode}
           -DMODE=${mode} ${compilers})
  if(CMAKE_CROSSCOMPILING)
    list(APPEND args -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}
                     -DCHECK_IMPORTS=${PROJECT_SOURCE_DIR}/scripts/check-executable.sh
                     -DOBJDUMP=${CMAKE_OBJDUMP})
    if(mode STREQUAL "package")
      list(APPEND args -DINSTALL_FROM=${PROJECT_BINARY_DIR})
    endif()
  endif()
  add_test(NAME consumer_${mode}
    COMMAND ${CMAKE_COMMAND} ${args} -P ${CMAKE_CURRENT_LIST_DIR}/RunConsumer.cmake)
  if(CMAKE_CROSSCOMPILING)
    # On a display: the consumer shows the cleanup offer's boxes.
    tdx_wine_test(consumer_${mode} DISPLAY)
  endif()
  # Two builds of their own: among the longest tests, they start first (COST).
  set_tests_properties(consumer_${mode} PROPERTIES TIMEOUT 600 COST 25)
endforeach()

# A build with the sanitizers installs nothing, and says which build to install from.
if(TDX_SANITIZE)
  add_test(NAME package_install_sanitized
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install-sanitized
            -P ${CMAKE_CURRENT_LIST_DIR}/InstallSanitized.cmake)
endif()
