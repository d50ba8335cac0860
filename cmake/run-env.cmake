# Included by CTest before it runs any test (TEST_INCLUDE_FILES): gives every test the
# environment of scripts/run.env. As in the shell, a variable the caller has set wins, but for
# Wine's: a test sets up its own Wine whatever the caller's shell holds, with run.env's Wine
# variables, and with none of the caller's that name a prefix, its kind or another Wine (each test
# sets WINEPREFIX and WINEARCH itself).
foreach(_tdx_name WINEARCH WINEPREFIX WINESERVER WINELOADER)
  unset(ENV{${_tdx_name}})
endforeach()
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../scripts/run.env" _tdx_lines)
foreach(_tdx_line IN LISTS _tdx_lines)
  if(_tdx_line STREQUAL "" OR _tdx_line MATCHES "^#")
    continue()
  endif()
  string(FIND "${_tdx_line}" "=" _tdx_equals)
  # A ';' would split the line into a CMake list.
  if(_tdx_equals LESS 1 OR _tdx_line MATCHES ";")
    message(FATAL_ERROR "run.env: not NAME=value without ';': ${_tdx_line}")
  endif()
  string(SUBSTRING "${_tdx_line}" 0 ${_tdx_equals} _tdx_name)
  math(EXPR _tdx_equals "${_tdx_equals} + 1")
  string(SUBSTRING "${_tdx_line}" ${_tdx_equals} -1 _tdx_value)
  if("$ENV{${_tdx_name}}" STREQUAL "" OR _tdx_name MATCHES "^WINE")
    set(ENV{${_tdx_name}} "${_tdx_value}")
  endif()
endforeach()
