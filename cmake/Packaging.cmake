# Installing the program as a desktop program (cmake --install) and the Debian package made
# from the same rules (cpack, or ./run package).
#
#   bin/                         the four programs
#   share/zorvanepen/            the default data set, language packs, help documents, splash;
#                                copied into each user's data folder on first start
#   share/applications, share/icons/hicolor, share/metainfo, share/man/man1
#   lib/udev/rules.d             /dev/uinput for the user logged in at the seat
include(GNUInstallDirs)

# Installing and packaging take what the build made (./run package builds first); they do not
# build every test and benchmark again on their own.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(ZP_APP_ID invalid.zorvanepen.ZorvanePen)
set(ZP_DATA_DEST ${CMAKE_INSTALL_DATADIR}/zorvanepen)
set(ZP_STAGE_DIR ${CMAKE_BINARY_DIR}/desktop)

install(TARGETS zorvanepen zorvanepen-param zorvanepen-lab zorvanepen-sim
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${ZP_BIN_DIR}/zorvane_param.zvd ${ZP_BIN_DIR}/zorvane_chbrd.zvd ${ZP_BIN_DIR}/zorvane_detector.zvd
  DESTINATION ${ZP_DATA_DEST})
file(GLOB ZP_INSTALLED_PACKS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/lang/*.lang)
file(GLOB ZP_HELP_DOCUMENTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/help/*.html)
install(FILES ${ZP_INSTALLED_PACKS} ${ZP_HELP_DOCUMENTS} ${ZP_STAGE_DIR}/splash.jpg
  DESTINATION ${ZP_DATA_DEST})
file(GLOB ZP_INSTALLED_SCENARIOS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sim/scenarios/*.json)
install(FILES ${ZP_INSTALLED_SCENARIOS} DESTINATION ${ZP_DATA_DEST}/scenarios)

install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/${ZP_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${ZP_STAGE_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/zorvanepen.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
configure_file(${CMAKE_SOURCE_DIR}/resources/desktop/${ZP_APP_ID}.metainfo.xml
  ${ZP_STAGE_DIR}/${ZP_APP_ID}.metainfo.xml @ONLY)
install(FILES ${ZP_STAGE_DIR}/${ZP_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/70-zorvanepen-uinput.rules
  DESTINATION lib/udev/rules.d)

# Man pages and the changelog compressed as Debian wants them (gzip -9n: no name, no time).
set(ZP_COMPRESSED_DOCS)
foreach(page zorvanepen zorvanepen-param zorvanepen-sim zorvanepen-lab)
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page}.1)
  set(target ${ZP_STAGE_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZP_STAGE_DIR}/man
    COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${source} ${target}
    DEPENDS ${source} VERBATIM)
  list(APPEND ZP_COMPRESSED_DOCS ${target})
  install(FILES ${target} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(ZP_CHANGELOG_GZ ${ZP_STAGE_DIR}/changelog.gz)
add_custom_command(OUTPUT ${ZP_CHANGELOG_GZ}
  COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/resources/debian/changelog ${ZP_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/debian/changelog VERBATIM)
list(APPEND ZP_COMPRESSED_DOCS ${ZP_CHANGELOG_GZ})
add_custom_target(zp_compressed_docs ALL DEPENDS ${ZP_COMPRESSED_DOCS})
install(FILES ${CMAKE_SOURCE_DIR}/resources/debian/copyright ${ZP_CHANGELOG_GZ}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zorvanepen)

# The Debian package: zorvanepen_<version>_<arch>.deb in the folder cpack runs in (./run package:
# build/), its dependencies found by dpkg-shlibdeps from the libraries the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvanepen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ZorvanePen)
set(CPACK_PACKAGE_CONTACT "ZorvanePen <dev@zorvanepen.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write on a projected desktop with a light pen seen by a webcam")
set(CPACK_PACKAGE_DESCRIPTION "ZorvanePen turns a projected or displayed desktop into a pen-operated\nsurface. A USB camera watches the screen, the pen's tip is a bright spot,\nand the program moves the pointer to where the pen touches: alignment with\na chessboard shown on the screen or with the pen, gain finding and\ntracking, on X11 and through uinput on Wayland sessions.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
