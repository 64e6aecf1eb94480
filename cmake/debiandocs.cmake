# Run by cpack alone (CPACK_INSTALL_SCRIPTS), into its staging folder: the copyright file and
# the changelog that a Debian package keeps in /usr/share/doc/<package>. The version has no
# Debian revision, so the package is native and its changelog is changelog.gz.
# CMAKE_INSTALL_PREFIX is not the package's prefix here; file(INSTALL) adds DESTDIR, the
# staging folder.
set(doc "${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME}")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(INSTALL ${CPACK_TS_COPYRIGHT} DESTINATION ${doc}
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

execute_process(COMMAND date -u -R -d "${CPACK_TS_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE when OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(work "${CPACK_TOPLEVEL_DIRECTORY}/debiandocs")
file(MAKE_DIRECTORY ${work})
file(WRITE ${work}/changelog
     "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
     "  * TrackScope2 ${CPACK_PACKAGE_VERSION}.\n\n"
     " -- ${CPACK_PACKAGE_CONTACT}  ${when}\n")
execute_process(COMMAND gzip -9nf changelog WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL ${work}/changelog.gz DESTINATION ${doc}
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
