# cmake -DSOURCE_DIR=... -DWORK_DIR=... -DMODE=package|subdirectory
#       (-DC_COMPILER=... -DCXX_COMPILER=... | -DTOOLCHAIN=... -DEMULATOR=... [-DCHECK_IMPORTS=script]
#        [-DOBJDUMP=...]) [-DINSTALL_FROM=build tree] -P RunConsumer.cmake
# With INSTALL_FROM the package is that build's own install, made as docs/library.md says, and the
# consumer, a copy of this folder, is configured with nothing from the source tree: its toolchain
# is the one the package carries.
set(consumer_dir "${CMAKE_CURRENT_LIST_DIR}")
file(REMOVE_RECURSE "${WORK_DIR}")
include("${consumer_dir}/../support/Run.cmake")
build_options(options)
list(APPEND options -DCMAKE_BUILD_TYPE=Release)

if(MODE STREQUAL "package" AND INSTALL_FROM)
  run(${CMAKE_COMMAND} --install ${INSTALL_FROM} --prefix ${WORK_DIR}/install)
  file(GLOB toolchain "${WORK_DIR}/install/lib/cmake/Tandrel/toolchain-*.cmake")
  list(LENGTH toolchain toolchains)
  if(NOT toolchains EQUAL 1)
    message(FATAL_ERROR "the package holds ${toolchains} toolchain files, not one: ${toolchain}")
  endif()
  file(COPY ${consumer_dir}/ DESTINATION ${WORK_DIR}/source)
  run(${CMAKE_COMMAND} -S ${WORK_DIR}/source -B ${WORK_DIR}/consumer -G Ninja --toolchain ${toolchain}
      -DCMAKE_PREFIX_PATH=${WORK_DIR}/install -DCMAKE_BUILD_TYPE=Release)
elseif(MODE STREQUAL "package")
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/library ${options}
      -DTDX_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=${WORK_DIR}/install)
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/library)
  run(${CMAKE_COMMAND} --install ${WORK_DIR}/library)
  run(${CMAKE_COMMAND} -S ${consumer_dir} -B ${WORK_DIR}/consumer ${options}
      -DCMAKE_PREFIX_PATH=${WORK_DIR}/install)
elseif(MODE STREQUAL "subdirectory")
  run(${CMAKE_COMMAND} -S ${consumer_dir} -B ${WORK_DIR}/consumer ${options}
      -DTANDREL_SOURCE_DIR=${SOURCE_DIR})
else()
  message(FATAL_ERROR "MODE must be package or subdirectory")
endif()
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
if(CHECK_IMPORTS)
  run(bash ${CHECK_IMPORTS} --imports-only ${WORK_DIR}/consumer/consumer.exe)
  message(STATUS "${run_output}")
endif()
# The compiler's run-time is linked in, through the library's targets alone: no program of the
# tool imports its DLLs.
if(OBJDUMP)
  foreach(name IN ITEMS consumer consumer_memory_test)
    set(exe ${WORK_DIR}/consumer/${name}.exe)
    run(${OBJDUMP} -p ${exe})
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${run_output}")
    list(TRANSFORM imports REPLACE "DLL Name: " "")
    foreach(dll IN LISTS imports)
      string(TOLOWER "${dll}" dll)
      if(dll MATCHES "^(libstdc\\+\\+|libgcc|libwinpthread)")
        message(FATAL_ERROR "${name}.exe imports ${dll}, the compiler's run-time; it imports: ${imports}")
      endif()
    endforeach()
    file(SIZE ${exe} bytes)
    list(JOIN imports ", " imports)
    message(STATUS "${name}.exe (${MODE}): ${bytes} bytes, imports ${imports}")
  endforeach()
  # Its version resource, the few lines of consumer.rc: the FileVersion text, in UTF-16.
  file(READ ${WORK_DIR}/consumer/consumer.exe program HEX)
  string(FIND "${program}" "32002e0033002e0030002e00340000" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "consumer.exe has no version resource with FileVersion 2.3.0.4")
  endif()
endif()

# Runs one of the consumer's programs and checks the lines it prints (a list, one item a line).
function(run_program name expected)
  if(EMULATOR)
    run(${EMULATOR} ${WORK_DIR}/consumer/${name}.exe)
  else()
    run(${WORK_DIR}/consumer/${name})
  endif()
  string(REPLACE "\r" "" run_output "${run_output}")
  string(REPLACE ";" "\n" expected "${expected}")
  if(NOT run_output STREQUAL "${expected}\n")
    message(FATAL_ERROR "${name}: unexpected output:\n${run_output}expected:\n${expected}")
  endif()
  message(STATUS "${name} (${MODE}) built and ran: ${run_output}")
endfunction()
# Its settings read back; the error that the library raised for a missing key (2), whose Source is
# the tool's own title; under Wine its icon group found for a window class and a window, and the
# titles of the cleanup offer's two boxes, the report's being the tool's.
# Under Wine also the Windows floor it was compiled for (Windows 7, from the library's targets) and
# the family's failure box for that error, in the tool's name, with the exit code that reports it.
set(consumer_lines "report.tdx|D:\\Tandrel" "error|2|TDXViewer")
if(EMULATOR)
  list(APPEND consumer_lines "floor|0x601|0x601"
       "failure|TDXViewer|Error(2) in TDXViewer: RegOpenKeyEx failure|2"
       "icons|class|window" "boxes|Clean Program Files?|TDXViewer")
endif()
run_program(consumer "${consumer_lines}")
run_program(consumer_memory_test "report.tdx|none")
