# Installation (`cmake --install <build> --prefix <dir>`) and the Debian package (`cpack` in
# the build folder): the client, its private App library, fotarium-server, their manual pages,
# the desktop entry, the AppStream metainfo, the icon, the copyright and the changelog.
include(GNUInstallDirs)
# Folders the installation makes are readable by all, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The App library serves picvault alone: it is installed in a folder of its own, not among the
# system's shared libraries, and the programs find it through their run path, wherever the
# prefix is.
set(FOTARIUM_PRIVATE_LIBDIR lib/fotarium)
set_target_properties(picvault PROPERTIES INSTALL_RPATH "$ORIGIN/../${FOTARIUM_PRIVATE_LIBDIR}")
install(TARGETS picvault RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS App LIBRARY DESTINATION ${FOTARIUM_PRIVATE_LIBDIR})
if(TARGET fotarium-server)
  install(TARGETS fotarium-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(FOTARIUM_APPSTREAM_ID example.fotarium.Fotarium)
# The release's date, as in packaging/changelog and the metainfo's release.
set(FOTARIUM_RELEASE_DATE 2026-12-20)
set(FOTARIUM_SCREENSHOT_BASE_URL "https://${FOTARIUM_SITE_ADDRESS}/screenshots" CACHE STRING
    "Where the site publishes docs/screenshots (the software centre's screenshots)")

set(pkg ${PROJECT_SOURCE_DIR}/packaging)
set(gen ${CMAKE_BINARY_DIR}/packaging)
configure_file(${pkg}/fotarium.metainfo.xml.in ${gen}/${FOTARIUM_APPSTREAM_ID}.metainfo.xml @ONLY)
# Manual pages and the changelog are installed compressed at the highest level, without a
# time stamp, as Debian wants them.
foreach(src man/picvault.1 man/fotarium-server.1 changelog)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pkg}/${src})
  get_filename_component(name ${src} NAME)
  execute_process(COMMAND gzip -9 -n -c ${pkg}/${src} OUTPUT_FILE ${gen}/${name}.gz
                  RESULT_VARIABLE gzip_failed)
  if(gzip_failed)
    message(FATAL_ERROR "gzip failed on packaging/${src}")
  endif()
endforeach()

install(FILES ${pkg}/fotarium.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pkg}/fotarium.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${gen}/${FOTARIUM_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${gen}/picvault.1.gz ${gen}/fotarium-server.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${pkg}/copyright ${gen}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fotarium)
# The assets are compiled into the App library; a copy is installed for other tools
# (the icons and the Markdown texts, for example).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/assets/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fotarium/assets)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fotarium)
set(CPACK_PACKAGE_VENDOR Fotarium)
set(CPACK_PACKAGE_CONTACT "Fotarium developers <dev@fotarium.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for the Fotarium photo-album service")
set(CPACK_PACKAGE_DESCRIPTION
    "Fotarium browses the album covers of an online photo-album service (home
feeds, categories, models and search) and opens an album in a full-window
viewer: one image at a time with page jumps, auto-play and saving in a tall
window, eight images per page with keyboard paging and a zoom view in a wide
one. It keeps favourites and a browsing history, signs in to an account on
the service (the password is kept only in the desktop's secret service),
offers 52 colour schemes in light or dark, and leaves notes on the service's
message board. Every text of the application is Chinese.

The package also holds fotarium-server, a reference server with a demo
catalogue, so that the client can be tried on one machine.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://${FOTARIUM_SITE_ADDRESS}/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The package is made from the same optimised build that ./run and ./test use; its programs
# and library are stripped of the debugging information that build keeps.
set(CPACK_STRIP_FILES ON)
# The Qt, QtKeychain and OpenSSL libraries the programs link are found by dpkg-shlibdeps (the
# private App library is looked for in its own folder); the QML modules loaded at run time
# are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${FOTARIUM_PRIVATE_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, qml6-module-qtquick-shapes, libqt6svg6, qt6-image-formats-plugins, fonts-noto-cjk")
include(CPack)

add_test(NAME install_layout COMMAND ${PROJECT_SOURCE_DIR}/tests/support/check_install.sh ${CMAKE_BINARY_DIR})
add_test(NAME install_metadata
         COMMAND ${PROJECT_SOURCE_DIR}/tests/support/check_metadata.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}
                 ${PROJECT_VERSION} ${FOTARIUM_RELEASE_DATE})
add_test(NAME install_package COMMAND ${PROJECT_SOURCE_DIR}/tests/support/check_package.sh ${CMAKE_BINARY_DIR})
set_tests_properties(install_layout install_metadata install_package PROPERTIES LABELS install TIMEOUT 300)
