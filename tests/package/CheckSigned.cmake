# Signs the package with a throwaway self-signed certificate, its password given by a file and by
# the environment: the signature verifies, the signed program passes the release checks
# (CHECK_EXECUTABLE), the ReadMe says that the program is signed, the sum is the signed program's,
# no output shows the password, and without its signature the program is the build's, byte for
# byte. A wrong password, an unreachable time-stamp server (a closed local port: the test never
# reaches the network) and a half-given certificate each fail the package and leave no ZIP. Works
# in WORK_DIR; the build's own package is not touched.
include("${SETTINGS}")
include("${CMAKE_CURRENT_LIST_DIR}/PackageChecks.cmake")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

set(password "throwaway pass phrase")
set(key "${WORK_DIR}/key.pem")
set(cert "${WORK_DIR}/cert.pem")
set(p12 "${WORK_DIR}/cert.p12")
set(password_file "${WORK_DIR}/password")
file(WRITE "${password_file}" "${password}\n")
run(openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tandrel test signer"
    -keyout "${key}" -out "${cert}")
run(openssl pkcs12 -export -inkey "${key}" -in "${cert}" -out "${p12}"
    -passout "file:${password_file}")

set(package "${SOURCE_DIR}/cmake/TdxMakePackage.cmake")
set(local_only --unset=http_proxy --unset=https_proxy --unset=HTTP_PROXY --unset=HTTPS_PROXY
    SOURCE_DATE_EPOCH=1700000000)
# make_package(out_dir environment...): the command that packages into out_dir.
function(make_package out_dir)
  set(command ${CMAKE_COMMAND} -E env ${TDX_UNSIGNED_ENV} ${local_only} ${ARGN}
      ${CMAKE_COMMAND} -DSETTINGS=${SETTINGS} -DOUT_DIR=${out_dir} -P ${package} PARENT_SCOPE)
endfunction()

foreach(way file environment)
  if(way STREQUAL "file")
    set(given TDX_SIGN_PASSWORD_FILE=${password_file})
  else()
    set(given "TDX_SIGN_PASSWORD=${password}")
  endif()
  set(out "${WORK_DIR}/${way}")
  make_package("${out}" TDX_SIGN_PKCS12=${p12} "${given}")
  run(${command})
  string(FIND "${run_output}${run_errors}" "throwaway pass" shown)
  if(NOT shown EQUAL -1)
    message(FATAL_ERROR "signing with the password by ${way} shows it:\n${run_output}${run_errors}")
  endif()

  set(zip "${out}/${NAME}.zip")
  set(dir "${out}/unpacked")
  check_zip("${zip}" "${dir}" 1700000000)
  run(osslsigncode verify -CAfile "${cert}" -in "${dir}/TDXRegistryWipe.exe")
  run(bash "${CHECK_EXECUTABLE}" "${dir}/TDXRegistryWipe.exe")
  expect_text("${dir}/ReadMe.txt" "TDXRegistryWipe.exe is digitally signed" "Digital Signatures"
              "it sums, TDXRegistryWipe.exe")
  file(READ "${dir}/ReadMe.txt" text)
  string(FIND "${text}" "not digitally signed" unsigned)
  if(NOT unsigned EQUAL -1)
    message(FATAL_ERROR "the signed package's ReadMe says that the program is not signed")
  endif()

  run(osslsigncode remove-signature -in "${dir}/TDXRegistryWipe.exe" -out "${out}/bare.exe")
  file(SHA256 "${out}/bare.exe" bare)
  file(SHA256 "${EXE}" built)
  if(NOT bare STREQUAL built)
    message(FATAL_ERROR "without its signature (password by ${way}) the program is not the build's")
  endif()
endforeach()

file(WRITE "${WORK_DIR}/wrong" "not the password\n")
set(zip "${WORK_DIR}/refused/${NAME}.zip")
foreach(case "wrong password" "time-stamp server" "password alone" "certificate alone")
  if(case STREQUAL "wrong password")
    make_package("${WORK_DIR}/refused" TDX_SIGN_PKCS12=${p12}
                 TDX_SIGN_PASSWORD_FILE=${WORK_DIR}/wrong)
    set(said "could not sign")
  elseif(case STREQUAL "time-stamp server")
    make_package("${WORK_DIR}/refused" TDX_SIGN_PKCS12=${p12}
                 TDX_SIGN_PASSWORD_FILE=${password_file} TDX_SIGN_TIMESTAMP_URL=http://127.0.0.1:1/)
    set(said "could not sign")
  elseif(case STREQUAL "password alone")
    make_package("${WORK_DIR}/refused" TDX_SIGN_PASSWORD_FILE=${password_file})
    set(said "TDX_SIGN_PKCS12 names no certificate")
  else()
    make_package("${WORK_DIR}/refused" TDX_SIGN_PKCS12=${p12})
    set(said "no password")
  endif()
  # A package made before must not stay behind a failed one.
  file(MAKE_DIRECTORY "${WORK_DIR}/refused")
  file(WRITE "${zip}" "stale")
  run_refused("${zip}" "${said}" ${command})
  string(FIND "${run_output}${run_errors}" "throwaway pass" shown)
  if(NOT shown EQUAL -1)
    message(FATAL_ERROR "${case}: the output shows the password:\n${run_output}${run_errors}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "ok: signed with the password from a file and from the environment")
