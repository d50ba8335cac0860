# Builds the consumer project of this folder against the library, once through an install of it
# and find_package(Tandrel), once through add_subdirectory, and runs it (under Wine when
# cross-compiling, in a private copy of the test run's prefix).
tdx_compiler_args(compilers)
foreach(mode IN ITEMS package subdirectory)
  set(args -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/consumer-${mode}
           -DMODE=${mode} ${compilers})
  if(CMAKE_CROSSCOMPILING)
    list(APPEND args -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}
                     -DCHECK_IMPORTS=${PROJECT_SOURCE_DIR}/scripts/check-executable.sh)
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
