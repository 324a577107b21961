# Install rules and the Debian package. `make package` configures a build of
# its own with CMAKE_INSTALL_PREFIX=/usr, so that the configuration file goes
# to /etc/xdg and names the template under /usr/share.
include(GNUInstallDirs)

set(KL_PACKAGE_NAME tremsil-kontrollliste)
set(KL_APP_ID de.tremsil.Kontrollliste)
set(KL_TEMPLATE_INSTALL_DIR ${CMAKE_INSTALL_FULL_DATADIR}/${KL_PACKAGE_NAME})
set(KL_CONFIG_INSTALL_DIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/xdg/${KL_PACKAGE_NAME})
set(KL_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(KL_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

# Only the two programs go to bin: never the build folder's own brisvane.ini,
# the demo database or its generator.
install(TARGETS kontrollliste kontrollliste-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/Kontrollliste.xltx DESTINATION ${KL_TEMPLATE_INSTALL_DIR})

configure_file(${KL_PACKAGING_DIR}/brisvane.ini.in ${KL_PACKAGING_OUT}/brisvane.ini @ONLY)
install(FILES ${KL_PACKAGING_OUT}/brisvane.ini DESTINATION ${KL_CONFIG_INSTALL_DIR})

install(FILES ${KL_PACKAGING_DIR}/${KL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KL_PACKAGING_DIR}/${KL_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
configure_file(${KL_PACKAGING_DIR}/${KL_APP_ID}.metainfo.xml.in
               ${KL_PACKAGING_OUT}/${KL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${KL_PACKAGING_OUT}/${KL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Man pages, compressed as Debian keeps them (-n: no time stamp inside).
find_program(KL_GZIP gzip REQUIRED)
set(KL_MAN_PAGES)
foreach(page kontrollliste kontrollliste-batch)
  configure_file(${KL_PACKAGING_DIR}/${page}.1.in ${KL_PACKAGING_OUT}/${page}.1 @ONLY)
  add_custom_command(
    OUTPUT ${KL_PACKAGING_OUT}/${page}.1.gz
    COMMAND ${KL_GZIP} -9nkf ${KL_PACKAGING_OUT}/${page}.1
    DEPENDS ${KL_PACKAGING_OUT}/${page}.1
    COMMENT "Compressing the man page ${page}.1"
    VERBATIM)
  list(APPEND KL_MAN_PAGES ${KL_PACKAGING_OUT}/${page}.1.gz)
endforeach()
add_custom_target(kl_man_pages ALL DEPENDS ${KL_MAN_PAGES})
install(FILES ${KL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package. dpkg-shlibdeps finds the shared libraries the programs
# link (Qt 6, libzip, SQLite and whatever else the build links); what they
# load at run time or only read is listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${KL_PRODUCT_NAME}")
set(CPACK_PACKAGE_CONTACT "${KL_PRODUCT_NAME} <kontrollliste@tremsil.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Kontrollliste und Nutzungsnachweise aus den Holzlisten")
set(CPACK_PACKAGE_DESCRIPTION "Liest die Holzlisten aus der Datenbank des Forstbetriebs\n\
(SQL Server über unixODBC und FreeTDS, für die Vorführung SQLite) und füllt\n\
eine Arbeitsmappe aus einer Vorlage mit der Kontrollliste und den\n\
Nutzungsnachweisen nach Waldorten und nach Nutzungsarten. kontrollliste-batch\n\
erstellt dieselben Berichte ohne Fenster, als .xlsx oder PDF.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's platform plugin, the database drivers (plugins), the ODBC
# driver manager's tools and the FreeTDS driver, Qt's German texts, and the
# fonts whose metrics the column fitting measures.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6sql6-sqlite, libqt6sql6-odbc, unixodbc, tdsodbc, \
qt6-translations-l10n, fonts-dejavu-core, fonts-liberation2, fonts-crosextra-carlito")
# The viewer on a desktop and the PDF converter.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-calc | libreoffice-calc-nogui")
file(WRITE ${KL_PACKAGING_OUT}/conffiles "${KL_CONFIG_INSTALL_DIR}/brisvane.ini\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${KL_PACKAGING_OUT}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The install into a temporary root, run with the other tests.
if(BUILD_TESTING OR NOT DEFINED BUILD_TESTING)
  add_test(NAME package.install
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/check-install.sh --build ${CMAKE_BINARY_DIR}
                   ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_SYSCONFDIR} ${PROJECT_VERSION}
                   ${CMAKE_BINARY_DIR}/demo.sqlite)
  set_tests_properties(package.install PROPERTIES TIMEOUT 300)
endif()
