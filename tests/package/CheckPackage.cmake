# Builds the package target of BUILD_DIR and checks the ZIP: exactly the program, ReadMe.txt and
# the program's SHA-256 sum, which matches; the program is the one the build made and passes the
# release checks and names its copyright (COPYRIGHT) in its version resource; the text says what a
# user must know.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

file(REMOVE "${ZIP}")
run(${CMAKE_COMMAND} --build "${BUILD_DIR}" --target package)
if(NOT EXISTS "${ZIP}")
  message(FATAL_ERROR "the package target made no ${ZIP}")
endif()

set(dir "${BUILD_DIR}/package-check")
file(REMOVE_RECURSE "${dir}")
file(ARCHIVE_EXTRACT INPUT "${ZIP}" DESTINATION "${dir}")
file(GLOB_RECURSE entries RELATIVE "${dir}" "${dir}/*")
list(SORT entries)
set(expected ReadMe.txt TDXRegistryWipe.exe TDXRegistryWipe.exe.sha256)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "the ZIP holds [${entries}], not [${expected}]")
endif()

file(SHA256 "${dir}/TDXRegistryWipe.exe" packed)
file(SHA256 "${EXE}" built)
if(NOT packed STREQUAL built)
  message(FATAL_ERROR "the ZIP's program is not the one the build made")
endif()
file(READ "${dir}/TDXRegistryWipe.exe.sha256" sum)
if(NOT sum STREQUAL "${packed}  TDXRegistryWipe.exe\n")
  message(FATAL_ERROR "the sum file says '${sum}', the program's SHA-256 is ${packed}")
endif()
run(bash "${CHECK_EXECUTABLE}" "${dir}/TDXRegistryWipe.exe")

# The version resource's strings are UTF-16LE: the key, its terminating zero, then the value (the
# key's 15 characters after the 6-byte header end on a 4-byte boundary, so no padding between).
function(utf16 text out)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()
utf16("LegalCopyright" key)
utf16("${COPYRIGHT}" value)
file(READ "${dir}/TDXRegistryWipe.exe" program HEX)
string(FIND "${program}" "${key}0000${value}0000" at)
if(COPYRIGHT STREQUAL "" OR at EQUAL -1)
  message(FATAL_ERROR "the version resource has no LegalCopyright '${COPYRIGHT}'")
endif()

file(READ "${dir}/ReadMe.txt" text)
foreach(needed "HKEY_CURRENT_USER\\Software\\Tandrel" "CANNOT BE UNDONE"
               "Windows 7 and later, 32-bit and 64-bit" "${COPYRIGHT}"
               "Close every Tandrel program before you wipe" "may write them back"
               "is not digitally signed" "SmartScreen" "unknown publisher"
               "Get-FileHash -Algorithm SHA256 TDXRegistryWipe.exe"
               "(Get-Content TDXRegistryWipe.exe.sha256).Split(' ')[0]"
               "certutil -hashfile TDXRegistryWipe.exe SHA256"
               "it sums, TDXRegistryWipe.exe")
  string(FIND "${text}" "${needed}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "ReadMe.txt does not say '${needed}'")
  endif()
endforeach()
# Windows' line ends, for Notepad (file(READ) drops the CRs of text).
file(READ "${dir}/ReadMe.txt" bytes HEX)
string(FIND "${bytes}" "0d0a" crlf)
if(crlf EQUAL -1)
  message(FATAL_ERROR "ReadMe.txt has no CRLF line ends")
endif()
file(REMOVE_RECURSE "${dir}")
message(STATUS "ok: ${ZIP} holds [${entries}], the sum matches")
