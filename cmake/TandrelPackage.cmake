# Installs the shared library with its headers and the CMake package Tandrel, so that the
# family's other tools can use find_package(Tandrel) and link Tandrel::shared (and on Windows
# Tandrel::ui and Tandrel::file; everywhere Tandrel::cleanup). The in-memory key store, a test double for
# the tools' own tests, is the package's optional component memory_store: its targets file is
# loaded only for find_package(Tandrel COMPONENTS memory_store), and Tandrel::shared never needs it.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

option(TDX_INSTALL "Install the shared library and its CMake package" ${PROJECT_IS_TOP_LEVEL})
if(NOT TDX_INSTALL)
  return()
endif()

set(_tdx_lib "${PROJECT_SOURCE_DIR}/lib")
set(_tdx_headers cleanup error file handle identity key_store registry text)
set_target_properties(tdx_shared PROPERTIES EXPORT_NAME shared)
set(_tdx_targets tdx_shared)
if(TARGET tdx_ui)
  list(APPEND _tdx_headers ui)
endif()
foreach(_tdx_part ui file cleanup stack_guard)
  if(TARGET tdx_${_tdx_part})
    set_target_properties(tdx_${_tdx_part} PROPERTIES EXPORT_NAME ${_tdx_part})
    list(APPEND _tdx_targets tdx_${_tdx_part})
  endif()
endforeach()

install(TARGETS ${_tdx_targets} EXPORT TandrelTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(_tdx_dir IN LISTS _tdx_headers)
  install(DIRECTORY "${_tdx_lib}/${_tdx_dir}" DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tandrel
    FILES_MATCHING PATTERN "*.h" PATTERN "SectionPath.h" EXCLUDE)
endforeach()

set_target_properties(tdx_memory_store PROPERTIES EXPORT_NAME memory_store)
install(TARGETS tdx_memory_store EXPORT TandrelMemoryStoreTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES "${_tdx_lib}/memory_store/MemoryKeyStore.h"
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tandrel/memory_store)

set(_tdx_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Tandrel)
install(EXPORT TandrelTargets NAMESPACE Tandrel:: DESTINATION ${_tdx_package_dir})
install(EXPORT TandrelMemoryStoreTargets NAMESPACE Tandrel:: DESTINATION ${_tdx_package_dir})
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/TandrelConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/TandrelConfig.cmake" INSTALL_DESTINATION ${_tdx_package_dir})
write_basic_package_version_file("${PROJECT_BINARY_DIR}/TandrelConfigVersion.cmake"
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/TandrelConfig.cmake"
  "${PROJECT_BINARY_DIR}/TandrelConfigVersion.cmake" DESTINATION ${_tdx_package_dir})
