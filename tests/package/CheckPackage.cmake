# Builds the package target of BUILD_DIR and checks the ZIP: what every package holds
# (PackageChecks.cmake); the program is the one the build made, passes the release checks and
# names its copyright (COPYRIGHT) in its version resource; the ReadMe says what a user must know;
# the entries are dated by SOURCE_DATE_EPOCH, otherwise by the source tree's commit, and a
# SOURCE_DATE_EPOCH that is no date is refused.
include("${SETTINGS}")
include("${CMAKE_CURRENT_LIST_DIR}/PackageChecks.cmake")
set(zip "${BUILD_DIR}/${NAME}.zip")
set(dir "${BUILD_DIR}/package-check")
set(build ${CMAKE_COMMAND} --build "${BUILD_DIR}" --target package)

run_refused("${zip}" "SOURCE_DATE_EPOCH is 'yesterday'"
            ${CMAKE_COMMAND} -E env ${TDX_UNSIGNED_ENV} SOURCE_DATE_EPOCH=yesterday ${build})

run(${CMAKE_COMMAND} -E env ${TDX_UNSIGNED_ENV} SOURCE_DATE_EPOCH=1700000001 ${build})
check_zip("${zip}" "${dir}" 1700000001)

# The commit's time, where the source tree is a repository of its own.
set(epoch 315532800)
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --show-toplevel
                OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
file(REAL_PATH "${SOURCE_DIR}" source)
if(top STREQUAL source)
  run(git -C "${SOURCE_DIR}" log -1 --format=%ct)
  string(STRIP "${run_output}" epoch)
endif()
run(${CMAKE_COMMAND} -E env ${TDX_UNSIGNED_ENV} --unset=SOURCE_DATE_EPOCH ${build})
check_zip("${zip}" "${dir}" ${epoch})

file(SHA256 "${dir}/TDXRegistryWipe.exe" packed)
file(SHA256 "${EXE}" built)
if(NOT packed STREQUAL built)
  message(FATAL_ERROR "the ZIP's program is not the one the build made")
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

expect_text("${dir}/ReadMe.txt" "HKEY_CURRENT_USER\\Software\\Tandrel" "CANNOT BE UNDONE"
            "Windows 7 and later, 32-bit and 64-bit" "${COPYRIGHT}"
            "Close every Tandrel program before you wipe" "may write them back"
            "is not digitally signed" "SmartScreen" "unknown publisher"
            "Get-FileHash -Algorithm SHA256 TDXRegistryWipe.exe"
            "(Get-Content TDXRegistryWipe.exe.sha256).Split(' ')[0]"
            "certutil -hashfile TDXRegistryWipe.exe SHA256"
            "it sums, TDXRegistryWipe.exe"
            "reg export \"HKCU\\Software\\Tandrel\" \"%USERPROFILE%\\Desktop\\Tandrel settings.reg\""
            "Double-clicking the saved file" "It cannot show"
            "published with its release notes" "Digital Signatures tab"
            "Error(5) in TDXRegistryWipe: RegOpenKeyEx failure"
            "Error(5) in TDXRegistryWipe: RegDeleteKey failure" "stays wiped"
            "FOR ADMINISTRATORS" "no\ncommand line" "    1223   Cancel, or the window was closed"
            "reg query HKCU\\Software\\Tandrel" "Enter presses Wipe" "Escape does\nnothing"
            "version as ${TDX_CAPTION_VERSION}, the file's\nproperties as ${PROJECT_VERSION}")
file(REMOVE_RECURSE "${dir}")
message(STATUS "ok: ${zip}, dated ${epoch}")
