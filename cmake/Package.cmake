# The Debian package (cpack -G DEB in a build tree; scripts/package does it all).
# Depends are computed by dpkg-shlibdeps from the ELF files (Qt's X11 platform plugin and its
# icon reader come with libqt6gui6, which that finds); only what no ELF file shows is named
# here: the CA certificates every TLS connection is verified against.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME krv-vantro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Korvane)
set(CPACK_PACKAGE_CONTACT "${KRV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop companion for TikTok LIVE streamers")
# The extended description; CPack puts the summary above it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "KRV VANTRO PC connects to a TikTok LIVE room and turns its gifts, likes,
follows, shares and subscriptions into key presses sent to the focused
application and into sound effects. It reads chat aloud with an online
Turkish neural voice behind scope, spam and word filters, and shows the
room's events in six live logs on a three-panel dashboard.

The program is in Turkish. It needs an account of the maker's service.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
if(KRV_PRODUCT_URL MATCHES "^https://")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KRV_PRODUCT_URL}")
endif()
# The texts are set in Arial, which fontconfig maps to Liberation Sans. The program runs
# without Node.js; only TikTok's real rooms (the live bridge) need it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2")
if(KRV_INSTALL_BRIDGE)
  string(APPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS ", nodejs (>= 20)")
endif()
include(CPack)
