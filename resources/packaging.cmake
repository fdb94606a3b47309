# The Debian package, built by CPack from what `cmake --install` puts in place:
#   cmake --build build && (cd build && cpack -G DEB)
# `lintian -EIL +pedantic` finds nothing to say about it (the test resources.debian_package_lintian).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelumbar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${ZELUMBAR_MAKER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rename a batch of files in one folder")
set(CPACK_PACKAGE_DESCRIPTION "Зелумбар is a small desktop tool with a Russian user interface. Pick any
number of files in one folder, then give them all a new name followed by a
running number, give them all a new extension, or convert their extensions
to upper or lower case.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${ZELUMBAR_HOMEPAGE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# CPack strips the program with a plain `strip`; the compiler's .comment and .note sections go
# too, as Debian's dh_strip removes them.
set(CPACK_STRIP_FILES ON)
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zelumbar\"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZELUMBAR_MAKER} <${ZELUMBAR_MAKER_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries the program links (libexif12 among them, with its
# version), and with libqt6gui6 Qt's X11 platform plugin, which Debian 12 ships in it
# (qt6-qpa-plugins holds only the VNC one). What it loads at run time is named here: Qt's SVG
# icon engine, the font that stands in for the window's design fonts, and Qt's Russian
# translations for the file dialog.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, fonts-liberation, qt6-translations-l10n")
# Qt's Wayland platform plugin, for a window of its own in a Wayland session.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)

include(CPack)
