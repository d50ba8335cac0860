# cmake -DBUILD_DIR=... -DWORK_DIR=... -P InstallSanitized.cmake
# The install of a build with the sanitizers fails, names the build to install from, and leaves
# the prefix empty.
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "the install of a sanitized build succeeded:\n${out}${err}")
endif()
if(NOT err MATCHES "AddressSanitizer" OR NOT err MATCHES "cmake --install build/bench-native")
  message(FATAL_ERROR "the install failed without naming the preset to install from:\n${out}${err}")
endif()
file(GLOB_RECURSE installed "${WORK_DIR}/*")
if(installed)
  message(FATAL_ERROR "the failed install left files: ${installed}")
endif()
message(STATUS "refused, as it should be:\n${err}")
