# cmake --install: the executable, its help, the desktop entry, AppStream metadata, the icon in
# the hicolor theme and the manual page. cpack -G DEB packs the same files.

install(TARGETS ruvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/help DESTINATION ${CMAKE_INSTALL_DATADIR}/ruvex)

set(RUVEX_LINUX_DIR ${PROJECT_SOURCE_DIR}/resources/linux)
set(RUVEX_GENERATED_DIR ${CMAKE_BINARY_DIR}/linux)
configure_file(${RUVEX_LINUX_DIR}/ruvex.desktop.in
               ${RUVEX_GENERATED_DIR}/${RUVEX_DESKTOP_ID}.desktop @ONLY)
configure_file(${RUVEX_LINUX_DIR}/ruvex.metainfo.xml.in
               ${RUVEX_GENERATED_DIR}/${RUVEX_DESKTOP_ID}.metainfo.xml @ONLY)
configure_file(${RUVEX_LINUX_DIR}/ruvex.1.in ${RUVEX_GENERATED_DIR}/ruvex.1 @ONLY)
install(FILES ${RUVEX_GENERATED_DIR}/${RUVEX_DESKTOP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${RUVEX_GENERATED_DIR}/${RUVEX_DESKTOP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${RUVEX_GENERATED_DIR}/ruvex.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The theme's bitmaps are drawn from the one SVG at build time (Debian: librsvg2-bin).
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(RUVEX_ICON_SVG ${RUVEX_LINUX_DIR}/ruvex.svg)
set(RUVEX_ICON_OUTPUTS)
foreach(size 16 32 48 128 256)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/${RUVEX_DESKTOP_ID}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps
        COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${RUVEX_ICON_SVG}
        DEPENDS ${RUVEX_ICON_SVG} VERBATIM)
    list(APPEND RUVEX_ICON_OUTPUTS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(ruvex_icons ALL DEPENDS ${RUVEX_ICON_OUTPUTS})
install(FILES ${RUVEX_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${RUVEX_DESKTOP_ID}.svg)

# The .deb: the libraries' packages from dpkg-shlibdeps, and the tools the languages run.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ruvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Ruvex developers <ruvex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "script panel for sed, grep, gawk and other text tools")
set(CPACK_PACKAGE_DESCRIPTION
    "Write a script in the script window, put the text to process in the object window, pick the language and run it: the tool's output appears in the result window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "sed, grep, gawk, parallel, fonts-noto-cjk, fonts-ipafont-mincho, qt6-translations-l10n")
# --apply --hosts: GNU parallel sends the jobs' files over ssh with rsync.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "rsync, openssh-client")
set(CPACK_STRIP_FILES ON)
include(CPack)
