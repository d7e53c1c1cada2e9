# The Debian package (cpack -G DEB): what `cmake --install` lays out, with the dependencies
# read from the binary (dpkg-shlibdeps) rather than kept by hand.
set(CPACK_PACKAGE_NAME sparkfall)
set(CPACK_PACKAGE_VENDOR "The Sparkfall developers")
set(CPACK_PACKAGE_CONTACT "Sparkfall developers <sparkfall@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "particle physics in real time and in 3-D")
set(CPACK_PACKAGE_DESCRIPTION
    "Explosions and fountains of glowing sparks fall under a pull and a drag,\n"
    "bounce off the floor, the ceiling, a wall, a cube and a ramp in a room,\n"
    "come to rest and fade, while you fly a camera through the room, record\n"
    "and replay camera routes, and edit the effect.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://sparkfall.example.org/")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A simulation to watch, not a game: its place is with the science programs.
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The fonts are read from the system at run time, so no library names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-user-dirs")
# Debian wants the licence as doc/<package>/copyright and a changelog beside it.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebianDocs.cmake)
set(SPARKFALL_DEBIAN_CHANGELOG ${CMAKE_BINARY_DIR}/dist/changelog)
configure_file(${CMAKE_SOURCE_DIR}/dist/changelog.in ${SPARKFALL_DEBIAN_CHANGELOG} @ONLY)
set(CPACK_SPARKFALL_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_SPARKFALL_CHANGELOG ${SPARKFALL_DEBIAN_CHANGELOG})

# cpack and `make install` take what is built (the program and its manual page) rather than
# building every test and benchmark first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

include(CPack)
