# Installing and packaging: `scripts/package` builds a Debian package with CPack. The program goes
# to bin, the shipped application folder to share/tansy as read-only defaults from which every user
# gets a folder of their own (store/AppFolderChoice), and the menu entry, icon and AppStream
# metadata to their freedesktop places.

set(TANSY_APP_ID "jp.tansy.Tansy" CACHE STRING "Application id of the menu entry and the AppStream metadata")
set(TANSY_HOMEPAGE "https://tansy.example.jp/" CACHE STRING "Project page; the metadata's screenshot lies under it")
set(TANSY_MAINTAINER "Tansy developers <packages@tansy.example.jp>" CACHE STRING "Maintainer of the package")
set(TANSY_RELEASE_DATE 2026-12-13)
set(TANSY_RELEASE_DATE_RFC "Sun, 13 Dec 2026 00:00:00 +0900")

set(_pkg ${PROJECT_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/tansy.desktop.in ${_pkg}/${TANSY_APP_ID}.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/tansy.metainfo.xml.in ${_pkg}/${TANSY_APP_ID}.metainfo.xml @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${_pkg}/changelog @ONLY)
# gzip -n: no time stamp in the header, so the same sources give the same package.
add_custom_command(OUTPUT ${_pkg}/changelog.gz
  COMMAND sh -c "gzip -9nc '${_pkg}/changelog' > '${_pkg}/changelog.gz'"
  DEPENDS ${_pkg}/changelog
  VERBATIM)
add_custom_target(tansy_package_files ALL DEPENDS ${_pkg}/changelog.gz)

install(TARGETS tansy RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tansy-data)
  install(TARGETS tansy-data RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The shipped application folder as the build lays it out, without what a run of the program
# beside it may have added (the user's own files, the update's staging, temporary files).
set(_defaults ${CMAKE_INSTALL_DATADIR}/tansy)
install(DIRECTORY ${TANSY_APP_DIR}/HTML ${TANSY_APP_DIR}/PDF DESTINATION ${_defaults}
  REGEX "/\\.[^/]*$" EXCLUDE)
install(DIRECTORY ${TANSY_APP_DIR}/Data DESTINATION ${_defaults}
  FILES_MATCHING
  REGEX "/data1[onh]?\\.txt$"
  PATTERN "data2.txt"
  PATTERN "Edition.txt"
  PATTERN "Update.txt"
  PATTERN "UpdateServer.txt"
  REGEX "/\\.[^/]*$" EXCLUDE)

# The publishers' public keys, when the build has any: signed editions are then required.
install(DIRECTORY ${TANSY_APP_DIR}/Keys DESTINATION ${_defaults} OPTIONAL FILES_MATCHING PATTERN "*.pub")

install(FILES ${_pkg}/${TANSY_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_pkg}/${TANSY_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tansy.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${TANSY_APP_ID}.svg)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${_pkg}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tansy)

# Packing needs only what it installs; scripts/package and the tests build before they pack.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tansy)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tansy developers")
set(CPACK_PACKAGE_CONTACT ${TANSY_MAINTAINER})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drug quality reference for community pharmacies")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Tansy (タンジー) searches quality re-evaluation information on prescription\n"
  "drugs by generic name, brand name, company, therapeutic category or the kana\n"
  "index, shows every preparation of an ingredient group side by side, and keeps,\n"
  "lists, prints and exports the pharmacy's stockpile. Each user's data lives in\n"
  "~/.local/share/tansy.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TANSY_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TANSY_HOMEPAGE})
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Libraries the program links (and the web engine's helper process) come from dpkg-shlibdeps;
# these are what it loads at run time without linking: the Japanese fonts, Qt's Japanese
# translations, the PDF module, the window system and image plugins and the opener of documents;
# and OpenSSL 3, which checks the signed editions.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libssl3 (>= 3.0), fonts-ipafont-gothic, fonts-ipafont-mincho, qt6-translations-l10n, libqt6pdf6, qt6-qpa-plugins, qt6-image-formats-plugins, xdg-utils")
include(CPack)
