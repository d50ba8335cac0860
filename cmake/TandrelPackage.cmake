# Installs the shared library with its headers and the CMake package Tandrel, so that the
# family's other tools can use find_package(Tandrel) and link Tandrel::shared (and on Windows
# Tandrel::ui and Tandrel::file; everywhere Tandrel::cleanup), with Tandrel::text, the text routines
# that it links, and Tandrel::platform, the Windows floor and static run-time that every target
# hands on. On Windows the toolchain file that the library was built with is installed beside the
# package. The in-memory key store, a test double for the tools' own tests, is the package's
# component memory_store. On Windows it is optional: its targets file is loaded only for
# find_package(Tandrel COMPONENTS memory_store). Off Windows Tandrel::shared links it as the
# process's own store, so it is exported with Tandrel::shared.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

option(TDX_INSTALL "Install the shared library and its CMake package" ${PROJECT_IS_TOP_LEVEL})
if(NOT TDX_INSTALL)
  return()
endif()
# A build instrumented with the sanitizers makes libraries that only a program built the same way
# links (__asan_*, __ubsan_*): its install stops before it installs anything, and names the build
# to install from.
if(TDX_SANITIZE)
  install(CODE "message(FATAL_ERROR \"${PROJECT_BINARY_DIR} is built with AddressSanitizer and \"
    \"UndefinedBehaviorSanitizer (TDX_SANITIZE), whose libraries no program outside it links: \"
    \"nothing was installed. Install the package from the preset bench-native, or win32 for \"
    \"Windows: cmake --preset bench-native && cmake --build --preset bench-native && \"
    \"cmake --install build/bench-native --prefix <dir>\")")
  return()
endif()

set_target_properties(tdx_shared PROPERTIES EXPORT_NAME shared)
set(_tdx_targets tdx_shared)
set(_tdx_parts text platform ui file cleanup stack_guard)
if(NOT WIN32)
  list(APPEND _tdx_parts memory_store)
endif()
foreach(_tdx_part IN LISTS _tdx_parts)
  if(TARGET tdx_${_tdx_part})
    set_target_properties(tdx_${_tdx_part} PROPERTIES EXPORT_NAME ${_tdx_part})
    list(APPEND _tdx_targets tdx_${_tdx_part})
  endif()
endforeach()

# Each target with its headers, below include/tandrel as below lib/.
install(TARGETS ${_tdx_targets} EXPORT TandrelTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tandrel)

set(_tdx_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Tandrel)
install(EXPORT TandrelTargets NAMESPACE Tandrel:: DESTINATION ${_tdx_package_dir})
if(WIN32)
  set_target_properties(tdx_memory_store PROPERTIES EXPORT_NAME memory_store)
  install(TARGETS tdx_memory_store EXPORT TandrelMemoryStoreTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tandrel)
  install(EXPORT TandrelMemoryStoreTargets NAMESPACE Tandrel:: DESTINATION ${_tdx_package_dir})
endif()
if(CMAKE_CROSSCOMPILING AND CMAKE_TOOLCHAIN_FILE)
  # The toolchain that the library was built with, for the tools that link it:
  # --toolchain <prefix>/lib/cmake/Tandrel/<its name>.
  install(FILES "${CMAKE_TOOLCHAIN_FILE}" DESTINATION ${_tdx_package_dir})
endif()
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/TandrelConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/TandrelConfig.cmake" INSTALL_DESTINATION ${_tdx_package_dir})
write_basic_package_version_file("${PROJECT_BINARY_DIR}/TandrelConfigVersion.cmake"
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/TandrelConfig.cmake"
  "${PROJECT_BINARY_DIR}/TandrelConfigVersion.cmake" DESTINATION ${_tdx_package_dir})
