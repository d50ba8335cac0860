# Makes the release twice from copies of the source tree in two folders of different path
# length, one after the other, under different time zones, umasks and locales, with the commands
# that docs/release.md gives, and compares every byte of the ZIPs and of the programs, and the
# programs with the one of this build (EXE), made in a third folder. Works in WORK_DIR.
include("${SETTINGS}")
include("${CMAKE_CURRENT_LIST_DIR}/PackageChecks.cmake")
file(REMOVE_RECURSE "${WORK_DIR}")

# The tree as it stands, uncommitted changes included: the files git tracks or would track.
execute_process(COMMAND git -C "${SOURCE_DIR}" ls-files --cached --others --exclude-standard
                RESULT_VARIABLE status OUTPUT_VARIABLE listed ERROR_QUIET)
if(status EQUAL 0)
  string(REPLACE "\n" ";" files "${listed}")
else()
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
  list(FILTER files EXCLUDE REGEX "^(build|\\.git)/")
endif()

set(copies "${WORK_DIR}/a" "${WORK_DIR}/a-second-copy-in-a-folder-with-a-much-longer-name/src")
set(settings "TZ=UTC LC_ALL=C umask 022" "TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 umask 077")
foreach(index 0 1)
  list(GET copies ${index} copy)
  list(GET settings ${index} setting)
  foreach(file IN LISTS files)
    if(EXISTS "${SOURCE_DIR}/${file}" AND NOT IS_DIRECTORY "${SOURCE_DIR}/${file}")
      get_filename_component(folder "${copy}/${file}" DIRECTORY)
      file(COPY "${SOURCE_DIR}/${file}" DESTINATION "${folder}")
    endif()
  endforeach()
  string(REGEX MATCH "TZ=([^ ]+) LC_ALL=([^ ]+) umask ([0-7]+)" _ "${setting}")
  set(script "umask ${CMAKE_MATCH_3} && cmake --preset win32 >/dev/null && \
cmake --build --preset win32 --target package")
  run(${CMAKE_COMMAND} -E env ${TDX_UNSIGNED_ENV} --unset=SOURCE_DATE_EPOCH
      TZ=${CMAKE_MATCH_1} LC_ALL=${CMAKE_MATCH_2}
      ${CMAKE_COMMAND} -E chdir "${copy}" bash -c "${script}")
  string(TIMESTAMP finished "%H:%M:%S" UTC)
  message(STATUS "built in ${copy} (${setting}), finished at ${finished}")
endforeach()

list(GET copies 0 first)
list(GET copies 1 second)
set(built "build/win32/${NAME}")
foreach(file "${built}.zip" "${built}/TDXRegistryWipe.exe" "${built}/ReadMe.txt"
             "${built}/TDXRegistryWipe.exe.sha256")
  file(SHA256 "${first}/${file}" one)
  file(SHA256 "${second}/${file}" other)
  if(NOT one STREQUAL other)
    message(FATAL_ERROR "${file} differs between the two folders: ${one} and ${other}")
  endif()
  message(STATUS "the same in both folders: ${file} ${one}")
endforeach()
file(SHA256 "${EXE}" this_build)
file(SHA256 "${first}/${built}/TDXRegistryWipe.exe" copied)
if(NOT copied STREQUAL this_build)
  message(FATAL_ERROR "the program of ${first} differs from ${EXE}")
endif()
check_zip("${first}/${built}.zip" "${WORK_DIR}/unpacked" 315532800)
file(REMOVE_RECURSE "${WORK_DIR}")
