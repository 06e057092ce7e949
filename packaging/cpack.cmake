# `cmake --build --preset release --target package` (or `cpack --preset release`) makes the
# Debian package smsotp_VERSION_ARCH.deb; a Windows build makes a zip of the executable, the
# README and the example configuration.
set(CPACK_PACKAGE_NAME smsotp)
set(CPACK_PACKAGE_VENDOR "${SMSOTP_MAINTAINER_NAME}")
set(CPACK_PACKAGE_CONTACT "${SMSOTP_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# One entry per line of the package's description, which Debian wants shorter than 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "smsotp draws a six-digit one-time code, writes it into a text with the"
    "sender's company name and submits it for one mobile number through an SMS"
    "gateway's REST interface over HTTPS, or sends a given text instead. It"
    "prints one result line and ends with a stable exit status, for use by hand"
    "and from scripts. smsotp-sandbox is a loopback stand-in for the gateway.")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake)
set(CPACK_SMSOTP_SOURCE_DATE_EPOCH_FILE ${SMSOTP_SOURCE_DATE_EPOCH_FILE})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack_file_times.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME smsotp-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The library packages the binaries need (libc6, libssl3), found by dpkg-shlibdeps (dpkg-dev).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The trust store that OpenSSL's default paths point at.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ca-certificates)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS man-db)
endif()

include(CPack)
