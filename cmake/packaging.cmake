# The man pages (the GUI's from its --help by help2man, the tool's written by hand).

# The newest release of the AppStream file dates the man pages, so a release is written down in
# one place.
set(TS_METAINFO ${CMAKE_SOURCE_DIR}/desktop/org.trackscope2.trackscope2.metainfo.xml)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TS_METAINFO})
file(READ ${TS_METAINFO} metainfo)
string(REGEX MATCH "<release version=\"([^\"]*)\" date=\"([0-9-]+)\"" release "${metainfo}")
set(TS_RELEASE_DATE "${CMAKE_MATCH_2}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(WARNING "${TS_METAINFO}: the newest release is \"${CMAKE_MATCH_1}\", not "
                  "${PROJECT_VERSION}")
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
