# The ZIP that users download: "cmake --build --preset win32 --target package" makes
# TDXRegistryWipe-<version>-win32.zip of the program, its ReadMe.txt and the program's SHA-256
# sum, and builds the program alone for it. TdxMakePackage.cmake says what makes it the same
# byte for byte from one commit, and how it is signed.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TDX_PACKAGE_NAME "TDXRegistryWipe-${PROJECT_VERSION}-win32")
set(TDX_PACKAGE_ZIP "${CMAKE_BINARY_DIR}/${TDX_PACKAGE_NAME}.zip")
# What the package script reads; the tests run it with the same settings.
set(TDX_PACKAGE_SETTINGS "${CMAKE_BINARY_DIR}/package-settings.cmake")
file(GENERATE OUTPUT "${TDX_PACKAGE_SETTINGS}" CONTENT "\
set(EXE [==[$<TARGET_FILE:TDXRegistryWipe>]==])
set(NAME [==[${TDX_PACKAGE_NAME}]==])
set(SOURCE_DIR [==[${PROJECT_SOURCE_DIR}]==])
set(PYTHON [==[${Python3_EXECUTABLE}]==])
set(TDX_CAPTION_VERSION [==[${TDX_CAPTION_VERSION}]==])
set(PROJECT_VERSION [==[${PROJECT_VERSION}]==])
set(TDX_COPYRIGHT [==[${TDX_COPYRIGHT}]==])
")

# CMake reserves the name "package" wherever a CPack configuration lies in the build folder, as
# one made by an older configuration of this project may.
file(REMOVE "${CMAKE_BINARY_DIR}/CPackConfig.cmake" "${CMAKE_BINARY_DIR}/CPackSourceConfig.cmake")
# No output of its own, so that it runs each time: the certificate and the date come from the
# environment of that run.
add_custom_target(package
  COMMAND ${CMAKE_COMMAND} -DSETTINGS=${TDX_PACKAGE_SETTINGS} -DOUT_DIR=${CMAKE_BINARY_DIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/TdxMakePackage.cmake
  COMMENT "Packing ${TDX_PACKAGE_NAME}.zip"
  VERBATIM)
add_dependencies(package TDXRegistryWipe)
