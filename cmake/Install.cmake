# Install rules. The Debian package (debian/, `make package`) installs
# through them with CMAKE_INSTALL_PREFIX=/usr.
include(GNUInstallDirs)

set(KL_PACKAGE_NAME tremsil-kontrollliste)
set(KL_APP_ID de.tremsil.Kontrollliste)
set(KL_TEMPLATE_INSTALL_DIR ${CMAKE_INSTALL_FULL_DATADIR}/${KL_PACKAGE_NAME})
set(KL_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(KL_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

# Only the two programs go to bin: never the build folder's own brisvane.ini,
# the demo database or its generator.
install(TARGETS kontrollliste kontrollliste-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/Kontrollliste.xltx DESTINATION ${KL_TEMPLATE_INSTALL_DIR})

# The defaults, the last place the programs look. Sites write their own file
# to /etc/xdg/tremsil-kontrollliste, which nothing here installs, so that an
# upgrade never stops at a changed configuration file.
configure_file(${KL_PACKAGING_DIR}/brisvane.ini.in ${KL_PACKAGING_OUT}/brisvane.ini @ONLY)
install(FILES ${KL_PACKAGING_OUT}/brisvane.ini DESTINATION ${KL_TEMPLATE_INSTALL_DIR})

install(FILES ${KL_PACKAGING_DIR}/${KL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KL_PACKAGING_DIR}/${KL_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
configure_file(${KL_PACKAGING_DIR}/${KL_APP_ID}.metainfo.xml.in
               ${KL_PACKAGING_OUT}/${KL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${KL_PACKAGING_OUT}/${KL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Man pages, in German, compressed as Debian keeps them (-n: no time stamp
# inside).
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
install(FILES ${KL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/de/man1)

