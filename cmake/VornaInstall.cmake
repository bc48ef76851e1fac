# What an installed tree holds, and the Debian package made of it.
#
#   bin/vorna-host                         the demo host
#   <libdir>/vorna/V82559_IZ2087.so        the module the host loads
#   <libdir>/vorna/libvorna_platform.so    the platform both link
#   <libdir>/vorna/*.so                    loadable demo-database extensions, if built
#   include/vorna/library/public/*.h       the host contract
#   include/vorna/platform/**.h            the platform a host builds its forms with
#   <libdir>/cmake/vorna_iz2087/           find_package(vorna_iz2087 CONFIG)
#   share/vorna/sql/*.sql                  the demo database's schema
#
# The libraries live in a private folder: they are not for other programs'
# loader path. Every binary finds its neighbours through an $ORIGIN-relative
# run path, so an unpacked tree works from any root without LD_LIBRARY_PATH.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VORNA_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/vorna)
set(VORNA_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vorna)
set(VORNA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/vorna_iz2087)
set(VORNA_INSTALL_SQLDIR ${CMAKE_INSTALL_DATADIR}/vorna/sql)

# The module folder as seen from the program's folder; vorna-host looks there
# when the module is not beside it.
if(IS_ABSOLUTE "${VORNA_INSTALL_MODULEDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  set(vorna_module_from_bin "${VORNA_INSTALL_MODULEDIR}")
else()
  file(RELATIVE_PATH vorna_module_from_bin /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${VORNA_INSTALL_MODULEDIR})
endif()
target_compile_definitions(vorna-host PRIVATE VORNA_INSTALLED_MODULE_DIR="${vorna_module_from_bin}")

# Run paths of the installed binaries (the build tree keeps its own).
set_target_properties(vorna-host PROPERTIES INSTALL_RPATH "$ORIGIN/${vorna_module_from_bin}")
set_target_properties(V82559_IZ2087 vorna_platform PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS vorna-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS vorna_platform LIBRARY DESTINATION ${VORNA_INSTALL_MODULEDIR} NAMELINK_SKIP)
install(TARGETS V82559_IZ2087 LIBRARY DESTINATION ${VORNA_INSTALL_MODULEDIR})
set(vorna_installed_targets vorna-host vorna_platform V82559_IZ2087)

# Loadable extensions of the demo database (SQLite modules the session loads
# at run time) go next to the module, whatever they are called.
if(EXISTS ${PROJECT_SOURCE_DIR}/host/database/CMakeLists.txt)
  get_property(vorna_demo_targets DIRECTORY ${PROJECT_SOURCE_DIR}/host/database PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS vorna_demo_targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "MODULE_LIBRARY" OR type STREQUAL "SHARED_LIBRARY")
      set_target_properties(${t} PROPERTIES INSTALL_RPATH "$ORIGIN")
      install(TARGETS ${t} LIBRARY DESTINATION ${VORNA_INSTALL_MODULEDIR} NAMELINK_SKIP)
      list(APPEND vorna_installed_targets ${t})
    endif()
  endforeach()
endif()

# Everything the package holds, built without the tests and benchmarks.
add_custom_target(vorna_package_contents DEPENDS ${vorna_installed_targets})

# Headers: the host contract, and the platform minus its drivers and the
# parser internals (they need third-party headers a host does not have).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/library/public DESTINATION ${VORNA_INSTALL_INCLUDEDIR}/library
  FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform DESTINATION ${VORNA_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h"
  PATTERN "drivers" EXCLUDE
  PATTERN "xml_reader_impl.h" EXCLUDE
  PATTERN "xml_reader_input.h" EXCLUDE)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/database/sql/ DESTINATION ${VORNA_INSTALL_SQLDIR}
  FILES_MATCHING PATTERN "*.sql")
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorna-iz2087)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vorna_iz2087-config.cmake.in
  ${CMAKE_BINARY_DIR}/vorna_iz2087-config.cmake
  INSTALL_DESTINATION ${VORNA_INSTALL_CMAKEDIR}
  PATH_VARS VORNA_INSTALL_INCLUDEDIR VORNA_INSTALL_MODULEDIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/vorna_iz2087-config-version.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/vorna_iz2087-config.cmake ${CMAKE_BINARY_DIR}/vorna_iz2087-config-version.cmake
  DESTINATION ${VORNA_INSTALL_CMAKEDIR})

# The Debian package.
set(VORNA_PACKAGE_MAINTAINER "Vorna ERP developers <vorna-dev@localhost>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorna-iz2087)
set(CPACK_PACKAGE_VENDOR "Vorna ERP")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VORNA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "V82559_IZ2087 plug-in library for the Vorna ERP, with its demo host")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "The price tables report, the invoice mirror layouts, the lookups and the SOAP contracts of the Vorna ERP "
    "plug-in V82559_IZ2087, the platform library it runs on, and vorna-host, a demo host that loads it over an "
    "embedded demo database. Includes the headers and CMake package configuration for building a host.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORNA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# Libraries come from the binaries; the fonts the layouts are measured in do not.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-dejavu-core")
# Windows on a desktop need Qt's platform plug-ins; translated Qt dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins, qt6-translations-l10n")
# The demo database through ODBC (vorna-host --odbc) needs the SQLite ODBC driver.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libsqliteodbc, unixodbc")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
