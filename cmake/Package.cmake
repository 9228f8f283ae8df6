# make package: a Debian package built with CPack from the install rules.
# Configure with -DCMAKE_INSTALL_PREFIX=/usr -DVELMORA_STATIC=OFF
# -DVELMORA_LAUNCHER=per-user, as the Makefile does.

set(VELMORA_PACKAGE_MAINTAINER "Velmora maintainers <maintainers@velmora.example>" CACHE STRING
    "The Maintainer field of the Debian package")

# The copyright file names where the shipped collections come from; the
# changelog is the one a native package carries. Both go with every install.
file(READ ${PROJECT_SOURCE_DIR}/samples/SOURCES.md VELMORA_SAMPLE_SOURCES)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_BINARY_DIR}/install-data/copyright @ONLY)
string(TIMESTAMP VELMORA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/install-data/changelog @ONLY)
find_program(VELMORA_GZIP gzip)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/install-data/changelog.gz
  COMMAND ${VELMORA_GZIP} -9n -c ${CMAKE_BINARY_DIR}/install-data/changelog
          > ${CMAKE_BINARY_DIR}/install-data/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/install-data/changelog VERBATIM)
add_custom_target(velmora_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/install-data/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/install-data/copyright ${CMAKE_BINARY_DIR}/install-data/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE VELMORA_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT VELMORA_DEB_ARCH)
  set(VELMORA_DEB_ARCH unknown)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VELMORA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "random quotations in text-mode windows")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Velmora shows one quotation, picked at random from a collection, in\n"
    "overlapping character-cell windows in the terminal, driven by keyboard\n"
    "and mouse. Started with /F it writes one quotation to a file instead,\n"
    "for login scripts and cron jobs. velmora-tool puts a quotation on\n"
    "standard output for a shell, a login message or a status line, and\n"
    "turns fortune's cookie files into collections and back. Each user gets\n"
    "a collection directory of their own, filled with the shipped\n"
    "collections on first use.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
# Where fortune lives; bash-completion loads the completion that the package
# puts in its directory.
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
# That section expects its programs in /usr/games; why these stay in
# /usr/bin is said in the override. Only the system's own prefix, where
# lintian looks, gets it.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME velmora)
endif()
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME "velmora_${PROJECT_VERSION}_${VELMORA_DEB_ARCH}.deb")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
