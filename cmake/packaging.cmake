# Man pages, and the Debian package that scripts/package-deb.sh makes with cpack from the same
# install rules as cmake --install.

# The newest release of the AppStream file dates the man pages and the package's changelog, so
# a release is written down in one place.
set(TS_METAINFO ${CMAKE_SOURCE_DIR}/desktop/org.trackscope2.trackscope2.metainfo.xml)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TS_METAINFO})
file(READ ${TS_METAINFO} metainfo)
string(REGEX MATCH "<release version=\"([^\"]*)\" date=\"([0-9-]+)\"" release "${metainfo}")
set(TS_RELEASE_DATE "${CMAKE_MATCH_2}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(WARNING "${TS_METAINFO}: the newest release is \"${CMAKE_MATCH_1}\", not "
                  "${PROJECT_VERSION}; scripts/package-deb.sh refuses that")
endif()

set(TS_MAN_OUT ${CMAKE_BINARY_DIR}/man)
configure_file(man/trackscope2-cli.1.in ${TS_MAN_OUT}/trackscope2-cli.1 @ONLY)
# -n: no name or time stamp in the archive, so the same page gives the same file.
add_custom_command(OUTPUT ${TS_MAN_OUT}/trackscope2-cli.1.gz
                   COMMAND gzip -9nkf trackscope2-cli.1
                   WORKING_DIRECTORY ${TS_MAN_OUT}
                   DEPENDS ${TS_MAN_OUT}/trackscope2-cli.1 VERBATIM)
set(TS_MAN_PAGES ${TS_MAN_OUT}/trackscope2-cli.1.gz)

# The GUI's page is made from its own --help, which needs no display. Not in the sanitizer
# builds: their reports at the program's exit are no part of a page.
find_program(TS_HELP2MAN help2man)
if(TS_BUILD_GUI AND TS_HELP2MAN AND NOT (TS_SANITIZE OR TS_TSAN OR TS_FUZZ))
  execute_process(COMMAND date -u -d "${TS_RELEASE_DATE}" +%s
                  OUTPUT_VARIABLE release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
  add_custom_command(
    OUTPUT ${TS_MAN_OUT}/trackscope2.1.gz
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            --unset=QT_QPA_PLATFORM SOURCE_DATE_EPOCH=${release_epoch}
            ${TS_HELP2MAN} --no-info --name "view and analyse multicopter flight logs (GPX)"
            --include ${CMAKE_SOURCE_DIR}/man/trackscope2.h2m --output trackscope2.1
            $<TARGET_FILE:trackscope2>
    COMMAND gzip -9nf trackscope2.1
    WORKING_DIRECTORY ${TS_MAN_OUT}
    DEPENDS trackscope2 ${CMAKE_SOURCE_DIR}/man/trackscope2.h2m VERBATIM)
  list(APPEND TS_MAN_PAGES ${TS_MAN_OUT}/trackscope2.1.gz)
elseif(TS_BUILD_GUI)
  message(STATUS "No man page for trackscope2: help2man is missing or this is a sanitizer build")
endif()
add_custom_target(ts_man_pages ALL DEPENDS ${TS_MAN_PAGES})
install(FILES ${TS_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package: cpack -G DEB over the install rules (cpack --config <build>/CPackConfig.cmake).
set(TS_DEB_MAINTAINER "TrackScope2 developers <dev@trackscope2.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trackscope2)
set(CPACK_PACKAGE_VENDOR "TrackScope2 developers")
set(CPACK_PACKAGE_CONTACT "${TS_DEB_MAINTAINER}")
# Any build packages for /usr, whatever its own prefix: the install rules' folders are relative
# (GNUInstallDirs), and the tool finds its modules relative to its own folder (TS_MODULE_DIR).
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-shlibdeps reads the dependencies from the libraries the programs and modules link,
# so they follow the build machine's Debian release; Qt WebEngine's own entry brings its
# browser process (libqt6webenginecore6-bin) along.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The map serves Leaflet from Debian's package (see the install rules); shlibdeps cannot know.
if(TS_LEAFLET_DIR STREQUAL "/usr/share/javascript/leaflet")
  # The flight report embeds DejaVu Sans.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libjs-leaflet, fonts-dejavu-core")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and analyser for multicopter flight logs (GPX)")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "TrackScope2 shows every logged value of every track point of a multicopter's
GPX flight log as a table, decodes the device's coded values (flags, error
codes, scaled numbers) with warning and error colours, and steps through the
logged faults. It summarises the file and the flight, verifies the device's
checksums, draws charts of the logged values, shows the track on a map,
replays the flight, and makes photo logs and geotagged copies of the photos
taken during the flight.

The command-line tool trackscope2-cli does the same work without a window,
for scripts.")
# The copyright file and the changelog belong to the package, not to every install.
set(CPACK_INSTALL_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/debiandocs.cmake)
set(CPACK_TS_COPYRIGHT ${CMAKE_SOURCE_DIR}/packaging/copyright)
set(CPACK_TS_RELEASE_DATE "${TS_RELEASE_DATE}")
include(CPack)
