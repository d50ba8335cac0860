# Signs the package with a throwaway self-signed certificate, its password given by a file and by
# the environment: the signature verifies, the signed program passes the release checks
# (CHECK_EXECUTABLE), the ReadMe says that the program is signed, the sum is the signed program's,
# no output shows the password, and without its signature the program is the build's, byte for
# byte; osslsigncode, a stand-in that runs the real one, never sees the password on its command
# line. A wrong password, an unreachable time-stamp server (a closed local port) and one that
# takes the connection and never answers (the test never reaches the network), a time-out that is
# no number, a relative certificate or password file that is not there (named by its full path)
# and a half-given certificate each fail the package and leave no ZIP. Works in WORK_DIR; the
# build's own package is not touched.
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

# A stand-in osslsigncode first on PATH: it records each command line it is given, refuses one
# that holds the password, and runs the real one.
find_program(real_osslsigncode osslsigncode REQUIRED)
set(record "${WORK_DIR}/osslsigncode-arguments")
file(MAKE_DIRECTORY "${WORK_DIR}/bin")
file(WRITE "${WORK_DIR}/bin/osslsigncode" "#!/usr/bin/env bash
printf '%s\\n' \"$*\" >>'${record}'
for argument in \"$@\"; do
  case $argument in
    -pass | *'${password}'*)
      echo 'stand-in osslsigncode: the password is on the command line' >&2
      exit 3 ;;
  esac
done
exec '${real_osslsigncode}' \"$@\"
")
file(CHMOD "${WORK_DIR}/bin/osslsigncode" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

set(local_only --unset=http_proxy --unset=https_proxy --unset=HTTP_PROXY --unset=HTTPS_PROXY
    SOURCE_DATE_EPOCH=1700000000 "PATH=${WORK_DIR}/bin:$ENV{PATH}")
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
  file(REMOVE "${record}")
  make_package("${out}" TDX_SIGN_PKCS12=${p12} "${given}")
  run(${command})
  file(STRINGS "${record}" signings REGEX "^sign ")
  if(NOT signings MATCHES "-readpass")
    message(FATAL_ERROR "signing with the password by ${way} did not go through the stand-in "
                        "osslsigncode with -readpass: [${signings}]")
  endif()
  says(shown "${run_output}${run_errors}" "throwaway pass")
  if(shown)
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
set(here "${CMAKE_CURRENT_BINARY_DIR}")
foreach(case "wrong password" "time-stamp server" "silent time-stamp server"
             "silent time-stamp server, password from the environment" "time-stamp time-out" "relative certificate" "relative password file"
             "password alone" "certificate alone")
  set(also "")
  if(case STREQUAL "wrong password")
    make_package("${WORK_DIR}/refused" TDX_SIGN_PKCS12=${p12}
                 TDX_SIGN_PASSWORD_FILE=${WORK_DIR}/wrong)
    set(said "could not sign")
  elseif(case STREQUAL "time-stamp server")
    make_package("${WORK_DIR}/refused" TDX_SIGN_PKCS12=${p12}
                 TDX_SIGN_PASSWORD_FILE=${password_file} TDX_SIGN_TIMESTAMP_URL=http://127.0.0.1:1/)
    set(said "could not sign")
  elseif(case MATCHES "^silent time-stamp server")
    set(given TDX_SIGN_PASSWORD_FILE=${password_file})
    if(case MATCHES "environment")
      set(given "TDX_SIGN_PASSWORD=${password}")
    endif()
    # It takes the connection and never answers; the server ends the run itself after a minute.
    make_package("${WORK_DIR}/refused" TDX_SIGN_PKCS12=${p12} "${given}" TDX_SIGN_TIMESTAMP_TIMEOUT=3
                 ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/silent-server.py 60 TDX_SIGN_TIMESTAMP_URL)
    set(said "did not answer within 3 s")
    set(also "the time-stamp server http://127.0.0.1:" "took 1 connection")
  elseif(case STREQUAL "time-stamp time-out")
    make_package("${WORK_DIR}/refused" TDX_SIGN_PKCS12=${p12}
                 TDX_SIGN_PASSWORD_FILE=${password_file} TDX_SIGN_TIMESTAMP_URL=http://127.0.0.1:1/
                 TDX_SIGN_TIMESTAMP_TIMEOUT=soon)
    set(said "TDX_SIGN_TIMESTAMP_TIMEOUT is 'soon', not a number of seconds")
  elseif(case STREQUAL "relative certificate")
    make_package("${WORK_DIR}/refused" TDX_SIGN_PKCS12=keys/cert.p12
                 TDX_SIGN_PASSWORD_FILE=${password_file})
    set(said "cannot read the certificate '${here}/keys/cert.p12'")
    set(also "TDX_SIGN_PKCS12 is 'keys/cert.p12', relative to ${here}")
  elseif(case STREQUAL "relative password file")
    make_package("${WORK_DIR}/refused" TDX_SIGN_PKCS12=${p12} TDX_SIGN_PASSWORD_FILE=keys/password)
    set(said "cannot read the password file '${here}/keys/password'")
    set(also "TDX_SIGN_PASSWORD_FILE is 'keys/password', relative to ${here}")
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
  foreach(needed IN LISTS also)
    says(found "${run_output}${run_errors}" "${needed}")
    if(NOT found)
      message(FATAL_ERROR "${case}: the output does not say '${needed}':\n${run_errors}")
    endif()
  endforeach()
  says(shown "${run_output}${run_errors}" "throwaway pass")
  if(shown)
    message(FATAL_ERROR "${case}: the output shows the password:\n${run_output}${run_errors}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "ok: signed with the password from a file and from the environment")
