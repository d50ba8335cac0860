# Included by CTest before it runs any test (TEST_INCLUDE_FILES): gives every test the
# environment of scripts/run-env.sh. As in the shell, a variable the caller has set wins.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../scripts/run-env.sh" _tdx_lines REGEX "^export ")
foreach(_tdx_line IN LISTS _tdx_lines)
  if(NOT _tdx_line MATCHES "^export ([A-Z_]+)=\"\\$\\{([A-Z_]+):-(.*)\\}\"$"
     OR NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
    message(FATAL_ERROR "run-env.sh: CTest cannot read the line: ${_tdx_line}")
  endif()
  if("$ENV{${CMAKE_MATCH_1}}" STREQUAL "")
    set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_3}")
  endif()
endforeach()
