# What every package test needs: running a command, and the checks that hold for every ZIP the
# package script makes, signed or not.

# The environment of an unsigned package, whatever the shell that runs the tests has set.
set(TDX_UNSIGNED_ENV --unset=TDX_SIGN_PKCS12 --unset=TDX_SIGN_PASSWORD
    --unset=TDX_SIGN_PASSWORD_FILE --unset=TDX_SIGN_TIMESTAMP_URL)

include("${CMAKE_CURRENT_LIST_DIR}/../support/Run.cmake")

# says(var text needed): var is TRUE when text says needed. CMake breaks a message's lines between
# words at a width that the paths in it move, so any run of blanks and line ends counts as one blank.
function(says var text needed)
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  string(REGEX REPLACE "[ \t\r\n]+" " " needed "${needed}")
  string(FIND "${text}" "${needed}" at)
  if(at EQUAL -1)
    set(${var} FALSE PARENT_SCOPE)
  else()
    set(${var} TRUE PARENT_SCOPE)
  endif()
endfunction()

# run_refused(zip needed command...): the command must fail, say `needed`, and leave no zip;
# what it printed is left as run() leaves it.
function(run_refused zip needed)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0)
    message(FATAL_ERROR "succeeded, but must fail: ${ARGN}\n${out}\n${err}")
  endif()
  says(said "${out}${err}" "${needed}")
  if(NOT said)
    message(FATAL_ERROR "failed without saying '${needed}': ${ARGN}\n${out}\n${err}")
  endif()
  if(EXISTS "${zip}")
    message(FATAL_ERROR "a failed package left ${zip}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
  set(run_errors "${err}" PARENT_SCOPE)
endfunction()

# check_zip(zip dir epoch): unpacks zip into dir and checks what every package holds: the three
# files in their order, each dated epoch (to the two seconds a ZIP can tell) and marked 0644 with
# no extra field; the sum names the program and is its sum; the ReadMe has Windows' line ends only.
function(check_zip zip dir epoch)
  file(REMOVE_RECURSE "${dir}")
  file(ARCHIVE_EXTRACT INPUT "${zip}" DESTINATION "${dir}")
  file(GLOB_RECURSE entries RELATIVE "${dir}" "${dir}/*")
  list(SORT entries)
  set(expected ReadMe.txt TDXRegistryWipe.exe TDXRegistryWipe.exe.sha256)
  if(NOT entries STREQUAL expected)
    message(FATAL_ERROR "the ZIP holds [${entries}], not [${expected}]")
  endif()

  math(EXPR even "${epoch} / 2 * 2")
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${even})
  string(TIMESTAMP date "%Y-%m-%d %H:%M:%S" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  run("${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/zip-entries.py" "${zip}")
  set(listing "")
  foreach(name IN LISTS expected)
    string(APPEND listing "${name};${date};100644;3;0\n")
  endforeach()
  if(NOT run_output STREQUAL listing)
    message(FATAL_ERROR "the ZIP's entries are\n${run_output}not\n${listing}")
  endif()

  file(SHA256 "${dir}/TDXRegistryWipe.exe" packed)
  file(READ "${dir}/TDXRegistryWipe.exe.sha256" sum)
  if(NOT sum STREQUAL "${packed}  TDXRegistryWipe.exe\n")
    message(FATAL_ERROR "the sum file says '${sum}', the program's SHA-256 is ${packed}")
  endif()

  # file(READ) drops the CRs of text, so read the bytes: every LF has its CR.
  file(READ "${dir}/ReadMe.txt" bytes HEX)
  string(REGEX MATCHALL "(..)" pairs "${bytes}")
  list(FIND pairs 0a lf)
  set(previous "")
  foreach(pair IN LISTS pairs)
    if(pair STREQUAL "0a" AND NOT previous STREQUAL "0d")
      message(FATAL_ERROR "ReadMe.txt has a line end without its CR")
    endif()
    set(previous ${pair})
  endforeach()
  if(lf EQUAL -1)
    message(FATAL_ERROR "ReadMe.txt has no line ends")
  endif()
endfunction()

# expect_text(file needed...): the text file says every one of them.
function(expect_text path)
  file(READ "${path}" text)
  foreach(needed IN LISTS ARGN)
    string(FIND "${text}" "${needed}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${path} does not say '${needed}'")
    endif()
  endforeach()
endfunction()
