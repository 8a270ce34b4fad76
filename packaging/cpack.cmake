# The Debian package: `cpack -G DEB` in the build folder (see docs/admins.md,
# "Installing"; packaging/build-deb.sh builds and checks it).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME q-vox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Q_Vox developers")
set(CPACK_PACKAGE_CONTACT "The Q_Vox developers <${QVOX_MAINTAINER_EMAIL}>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Libraries from what the programs link; the window's faces and Qt's platform
# plugins are loaded at run time, so no library scan can find them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-symbola, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "yes/no test of English word knowledge")
# The summary above is the synopsis; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Q_Vox gives a yes/no vocabulary test: the taker answers 120 items, English
words from five frequency bands (the 6th to the 10th thousand most frequent
words) and pseudo-words, with yes (I know this word) or no. At the end it
shows a raw score and a score adjusted for yes answers to pseudo-words, and
appends one line to a results file. The same code always gives the same test
form.
.
Started from the menu, the test runs in ~/Q_Vox, which the launcher sets up
on first start, so that results are collected there.")
include(CPack)
