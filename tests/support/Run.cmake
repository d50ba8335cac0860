# run(command...): runs a command from a CMake script and fails the script, with the command and
# what it printed, when the command fails. What it printed is left in run_output (its standard
# output) and run_errors (its standard error).
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
  set(run_errors "${err}" PARENT_SCOPE)
endfunction()

# build_options(VAR): in VAR, the options that configure another build with Ninja and with the
# compilers of the test's own build: its TOOLCHAIN file when it cross-compiles, else its
# C_COMPILER and CXX_COMPILER.
function(build_options var)
  set(options -G Ninja)
  if(TOOLCHAIN)
    list(APPEND options --toolchain ${TOOLCHAIN})
  else()
    list(APPEND options -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
  endif()
  set(${var} ${options} PARENT_SCOPE)
endfunction()
