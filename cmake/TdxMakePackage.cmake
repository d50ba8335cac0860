# cmake -DSETTINGS=file -DOUT_DIR=dir -P TdxMakePackage.cmake
# Makes OUT_DIR/NAME.zip of the program, ReadMe.txt and TDXRegistryWipe.exe.sha256 (the folder
# OUT_DIR/NAME holds the same three files), from the settings that TdxReleasePackage.cmake writes.
#
# The same commit gives the same ZIP: the entries come in a fixed order with fixed attributes
# (scripts/write-zip.py), dated SOURCE_DATE_EPOCH where it is set, otherwise by the commit of the
# source tree where it is a repository of its own (or not at all, where git cannot read that
# commit), otherwise 1980-01-01, the earliest date a ZIP holds.
#
# Signed when TDX_SIGN_PKCS12 names a certificate (scripts/sign.sh, which also reads its password
# and the time-stamp server from the environment); the ReadMe then says that it is signed, and the
# sum is the signed program's.
include("${SETTINGS}")
set(zip "${OUT_DIR}/${NAME}.zip")
set(stage "${OUT_DIR}/${NAME}")
file(REMOVE "${zip}")
file(REMOVE_RECURSE "${stage}")

# The date first: a package that cannot be dated is neither signed nor staged.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${epoch}', not a number of seconds since 1970")
  endif()
elseif(EXISTS "${SOURCE_DIR}/.git")
  # A clone or work tree of its own is dated by its commit, or not packed at all: a date from
  # anywhere else would make another ZIP from the same commit.
  find_program(git git)
  if(NOT git)
    message(FATAL_ERROR "${SOURCE_DIR} is a git repository, but git is not installed to read "
                        "the time of its commit, which dates the ZIP; no ZIP was made")
  endif()
  execute_process(COMMAND "${git}" -C "${SOURCE_DIR}" log -1 --format=%ct
                  RESULT_VARIABLE status OUTPUT_VARIABLE epoch ERROR_VARIABLE why
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "git cannot read the commit of ${SOURCE_DIR}, whose time dates the ZIP, "
                        "so no ZIP was made. git says:\n${why}\nPackage it as the clone's "
                        "owner, or set SOURCE_DATE_EPOCH to the commit's time "
                        "(git log -1 --format=%ct).")
  endif()
else()
  # An unpacked copy of the source, with no repository of its own.
  set(epoch 315532800)
endif()

file(MAKE_DIRECTORY "${stage}")
set(program "${stage}/TDXRegistryWipe.exe")

if(NOT "$ENV{TDX_SIGN_PKCS12}" STREQUAL "")
  execute_process(COMMAND bash "${SOURCE_DIR}/scripts/sign.sh" "${EXE}" "${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "TDXRegistryWipe.exe was not signed, and no ZIP was made")
  endif()
  set(signature signed)
else()
  foreach(name TDX_SIGN_PASSWORD TDX_SIGN_PASSWORD_FILE TDX_SIGN_TIMESTAMP_URL)
    if(DEFINED ENV{${name}})
      message(FATAL_ERROR "${name} is set, but TDX_SIGN_PKCS12 names no certificate to sign with")
    endif()
  endforeach()
  file(COPY_FILE "${EXE}" "${program}")
  set(signature unsigned)
endif()

file(READ "${SOURCE_DIR}/app/ReadMe-${signature}.txt" TDX_SIGNATURE_NOTE)
string(REGEX REPLACE "\r?\n$" "" TDX_SIGNATURE_NOTE "${TDX_SIGNATURE_NOTE}")
# Windows' own line ends, for Notepad: configure_file gives them to the template's lines, not to
# the lines inside a value.
string(REGEX REPLACE "\r?\n" "\r\n" TDX_SIGNATURE_NOTE "${TDX_SIGNATURE_NOTE}")
configure_file("${SOURCE_DIR}/app/ReadMe.txt.in" "${stage}/ReadMe.txt" @ONLY NEWLINE_STYLE CRLF)

# As sha256sum writes it, so that "sha256sum -c" checks it beside the program.
file(SHA256 "${program}" sum)
file(WRITE "${stage}/TDXRegistryWipe.exe.sha256" "${sum}  TDXRegistryWipe.exe\n")

execute_process(COMMAND "${PYTHON}" "${SOURCE_DIR}/scripts/write-zip.py" ${epoch} "${zip}"
                        "${stage}" ReadMe.txt TDXRegistryWipe.exe TDXRegistryWipe.exe.sha256
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the ZIP ${zip} was not written")
endif()
message(STATUS "${zip}: TDXRegistryWipe.exe ${signature}, SHA-256 ${sum}")
