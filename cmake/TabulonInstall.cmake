# What `cmake --install` (make install) puts under the prefix: tabulon, the
# two libraries, their exported headers, a CMake package (Tabulon::dovrel,
# Tabulon::cellark) and a pkg-config file for each library. Installed files
# find one another relative to where they lie, so the tree can be moved.
include(CMakePackageConfigHelpers)

set(TABULON_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tabulon)

set_target_properties(dovrel cellark PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
set_target_properties(cellark PROPERTIES INSTALL_RPATH "$ORIGIN")
# The build tree lays the libraries out as installed, in one folder, and
# its programs carry the installed search path as they are linked: the
# build search path CMake would write otherwise ends in an empty entry (room
# for the install step to rewrite it), which has the loader look for every
# library in the working folder too, and it names a folder for each library.
set(TABULON_LIBRARY_DIR ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})
set_target_properties(dovrel cellark PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${TABULON_LIBRARY_DIR} BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS dovrel cellark EXPORT TabulonTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The licence goes with the libraries and the tool it covers.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tabulon)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/dovrel/include/dovrel ${PROJECT_SOURCE_DIR}/cellark/include/cellark
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET tabulon)
  file(RELATIVE_PATH _lib_from_bin /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
  set_target_properties(tabulon PROPERTIES INSTALL_RPATH "$ORIGIN/${_lib_from_bin}")
  get_target_property(_tool_dir tabulon RUNTIME_OUTPUT_DIRECTORY)
  file(RELATIVE_PATH _lib_from_tool ${_tool_dir} ${TABULON_LIBRARY_DIR})
  if(_lib_from_tool STREQUAL _lib_from_bin)
    set_target_properties(tabulon PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
  endif()
  install(TARGETS tabulon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT TabulonTargets NAMESPACE Tabulon:: DESTINATION ${TABULON_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TabulonConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TabulonConfig.cmake INSTALL_DESTINATION ${TABULON_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TabulonConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TabulonConfig.cmake ${PROJECT_BINARY_DIR}/TabulonConfigVersion.cmake
  DESTINATION ${TABULON_CMAKE_DIR})

# The .pc files name the prefix relative to their own folder: the prefix is
# only known at install time (cmake --install --prefix).
file(RELATIVE_PATH TABULON_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" TABULON_PC_PREFIX "${TABULON_PC_PREFIX}")
foreach(_pc dovrel cellark)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${_pc}.pc.in ${PROJECT_BINARY_DIR}/${_pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${_pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
