# `make package`: the install components as two Debian packages, ostrel (client) and kavro-server.
# Library dependencies are read from the binaries by dpkg-shlibdeps; what the programs load at run
# time without linking it (fonts, dictionary, Qt plugins) is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VENDOR "The OSTREL team")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${OSTREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL client server)
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OSTREL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The client's own libraries are in the package itself; dpkg-shlibdeps must not look for a package
# that provides them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME ostrel)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION net)
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS
    "fonts-lato, fonts-noto-color-emoji, fonts-material-design-icons-iconfont, hunspell-en-us")
# The sign-in is kept in the Secret Service; the sign-on page opens in the desktop's browser.
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "gnome-keyring, xdg-utils")
set(CPACK_DEBIAN_CLIENT_PACKAGE_SUGGESTS "kavro-server")
# Synopsis, then the extended description in lines of at most 80 columns.
set(CPACK_DEBIAN_CLIENT_DESCRIPTION
    "desktop client for a Vennick team-chat workspace
OSTREL shows the channels, direct messages and threads of a Vennick workspace
in one window, with rich message text, reactions, files, link previews, search
and a keyboard path to every action.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME kavro-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
# Its data lives in SQLite through Qt's driver plugin.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_SERVER_DESCRIPTION
    "stand-in Vennick workspace server for OSTREL
kavro-server answers the REST calls and the realtime socket of a Vennick
workspace on one port and keeps its data in SQLite. It can add a demo workspace
and print one-time sign-in codes. A systemd user unit runs it on loopback with
its data in the user's data folder.")

include(CPack)
