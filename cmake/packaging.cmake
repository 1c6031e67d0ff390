# packaging.cmake: the manual pages, gzipped and installed, and the Debian package that
# `cpack -G DEB` makes from the build folder.
#
# The package installs to /usr whatever prefix the build was configured with: vek finds
# its modules from its own folder (../lib/vek), and the autostart entry is written at
# install time with the prefix of that install.

# The manual pages, compressed as Debian wants them (-n: no name or time stamp inside, so
# the same page gives the same bytes).
set(vek_manual_pages vek.1 vek-reg.1 vekctl.1)
set(vek_gzipped_pages)
foreach(page ${vek_manual_pages})
  set(gzipped ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${gzipped}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                     COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/man/${page} > ${gzipped}
                     DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}
                     COMMENT "Compressing the manual page ${page}")
  list(APPEND vek_gzipped_pages ${gzipped})
endforeach()
add_custom_target(vek_manual_pages ALL DEPENDS ${vek_gzipped_pages})
install(FILES ${vek_gzipped_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's own documents: the copyright file and a changelog.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package/changelog CONTENT
"vek (${PROJECT_VERSION}) unstable; urgency=medium

  * vekctl, manual pages and this package.

 -- vek developers <vek@example.org>  Fri, 18 Dec 2026 12:00:00 +0000
")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
                   COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/package/changelog > ${CMAKE_BINARY_DIR}/package/changelog.gz
                   DEPENDS ${CMAKE_BINARY_DIR}/package/changelog)
add_custom_target(vek_package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vek)

# The Debian package.
set(CPACK_PACKAGE_NAME vek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "vek developers <vek@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shows the day's picture while its sound plays, once a day")
set(CPACK_PACKAGE_DESCRIPTION
"vek is started at every login and, at most once per UTC day, shows a
picture in a borderless popup while a sound plays; the picture's white
pixels let the desktop show through. Which picture and sound it shows
follows a numbered list of entries, one a day from a start date.

vekctl sets it up from dates and files and tells what it will show and
why; vek-reg edits its settings as a script would.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package/conffiles CONTENT "${VEK_AUTOSTART_DIR}/vek.desktop\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/package/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR DEB)
include(CPack)
