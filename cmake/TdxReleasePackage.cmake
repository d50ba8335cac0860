# The ZIP that users download: "cmake --build --preset win32 --target package" makes
# TDXRegistryWipe-<version>-win32.zip with the program, its ReadMe.txt and the program's
# SHA-256 sum. Only these three go into it; the library's install rules stay out.

set(TDX_SUM_FILE "${CMAKE_BINARY_DIR}/TDXRegistryWipe.exe.sha256")
add_custom_command(OUTPUT ${TDX_SUM_FILE}
  COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:TDXRegistryWipe> -DOUTPUT=${TDX_SUM_FILE}
          -P ${CMAKE_CURRENT_LIST_DIR}/WriteSha256.cmake
  DEPENDS TDXRegistryWipe ${CMAKE_CURRENT_LIST_DIR}/WriteSha256.cmake
  COMMENT "Summing TDXRegistryWipe.exe"
  VERBATIM)
add_custom_target(tdx_program_sum ALL DEPENDS ${TDX_SUM_FILE})

# Windows' own line ends, for Notepad.
configure_file("${PROJECT_SOURCE_DIR}/app/ReadMe.txt.in" "${CMAKE_BINARY_DIR}/ReadMe.txt" @ONLY
  NEWLINE_STYLE CRLF)

install(TARGETS TDXRegistryWipe RUNTIME DESTINATION . COMPONENT program EXCLUDE_FROM_ALL)
install(FILES "${CMAKE_BINARY_DIR}/ReadMe.txt" "${TDX_SUM_FILE}" DESTINATION .
  COMPONENT program EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME TDXRegistryWipe)
set(CPACK_PACKAGE_VENDOR Tandrel)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "TDXRegistryWipe-${PROJECT_VERSION}-win32")
set(TDX_PACKAGE_ZIP "${CMAKE_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}.zip")
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
include(CPack)
