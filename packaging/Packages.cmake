# Release packages for Debian: the window in `fettafile`, the command-line
# program in `fettafile-cli`, which needs no Qt, so that a machine without a
# desktop takes it alone. Built by scripts/package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fettafile)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Fettafile")
set(CPACK_PACKAGE_CONTACT "Fettafile <fettafile@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "suddivide qualunque file in parti e le riunisce")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
if(FETTAFILE_WITH_QT)
    set(CPACK_COMPONENTS_ALL window cli)
else()
    set(CPACK_COMPONENTS_ALL cli)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${FETTAFILE_HOMEPAGE}")
# The libraries each program links, Qt's included, found by dpkg-shlibdeps
# from the binaries themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME fettafile)
set(CPACK_COMPONENT_WINDOW_DESCRIPTION
    "suddivide qualunque file in parti e le riunisce (finestra)
 Fettafile taglia qualunque file in parti numerate della grandezza scelta
 (foto.zip diventa foto.000, foto.001, ...) e riunisce le parti nel file di
 partenza, in una piccola finestra in italiano. Il desktop riconosce le parti
 e le apre con Fettafile.")
set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION utils)
# Qt loads its window-system plugins and its Italian catalogue at run time,
# out of dpkg-shlibdeps' sight; without them the window cannot open, or
# speaks English in its dialogs.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME fettafile-cli)
set(CPACK_COMPONENT_CLI_DESCRIPTION
    "suddivide qualunque file in parti e le riunisce (riga di comando)
 fettafile-cli fa da terminale quello che fa la finestra di Fettafile: le
 stesse parti, byte per byte, gli stessi controlli e gli stessi messaggi.
 Non ha bisogno di Qt né di un desktop.")
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION utils)

include(CPack)
