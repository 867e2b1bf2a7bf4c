# Installing the two programs like a desktop program (cmake --install <build> --prefix /usr/local,
# DESTDIR honoured), and the Debian package of them (cpack -G DEB in a Release tree):
#   bin/korvane-editor, bin/KorvanePlayer
#   share/korvane/gui/meshs             the editor's helper meshes (found beside ../bin)
#   share/korvane/samples/demo          the sample project
#   share/applications/korvane.desktop  opens .kproj files
#   share/mime/packages/korvane.xml     the .kproj file type
#   share/icons/hicolor/<n>x<n>/apps/korvane.png
#   share/man/man1/korvane-editor.1, KorvanePlayer.1
include(GNUInstallDirs)

install(TARGETS korvane-editor KorvanePlayer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/gui/meshs DESTINATION ${CMAKE_INSTALL_DATADIR}/korvane/gui)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/samples/demo DESTINATION ${CMAKE_INSTALL_DATADIR}/korvane/samples
        PATTERN published EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/korvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/korvane-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME korvane.xml)
foreach(size 48 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/data/icons/korvane-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME korvane.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/docs/man/korvane-editor.1 ${CMAKE_SOURCE_DIR}/docs/man/KorvanePlayer.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_CONTACT "Korvane maintainers <maintainers@users.noreply.c-seed-faf0a997.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Scene editor and game player of a small 3D game engine")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://korvane.example")
# The dependencies are the Debian packages that hold the libraries the programs link
# (dpkg-shlibdeps), plus what the editor runs at start-up without linking it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A game maker creates a project, builds levels of scenes, places meshes,\n lights, cameras, sounds and texts in an OpenGL viewport, attaches behaviours and Lua\n scripts, imports meshes, runs the game and publishes it as a self-contained folder.")
include(CPack)
