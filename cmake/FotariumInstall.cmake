# Installation (`cmake --install <build> --prefix <dir>`) and the Debian package (`cpack` in
# the build folder): the client, its App library, fotarium-server, the desktop entry and icon.
include(GNUInstallDirs)

# Installed programs find the App library beside them, wherever the prefix is.
set_target_properties(picvault PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
install(TARGETS picvault App
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(TARGET fotarium-server)
  install(TARGETS fotarium-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/fotarium.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/fotarium.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The assets are compiled into the App library; a copy is installed for other tools
# (the licence texts and the icons, for example).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/assets/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fotarium/assets)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fotarium)
set(CPACK_PACKAGE_VENDOR Fotarium)
set(CPACK_PACKAGE_CONTACT "Fotarium developers <dev@fotarium.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop client for the Fotarium photo-album service")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The Qt, QtKeychain and OpenSSL libraries the programs link are found by dpkg-shlibdeps; the
# QML modules loaded at run time are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, qml6-module-qtquick-shapes, libqt6svg6, qt6-image-formats-plugins, fonts-noto-cjk")
include(CPack)

add_test(NAME install_layout COMMAND ${PROJECT_SOURCE_DIR}/tests/support/check_install.sh ${CMAKE_BINARY_DIR})
set_tests_properties(install_layout PROPERTIES LABELS install TIMEOUT 120)
