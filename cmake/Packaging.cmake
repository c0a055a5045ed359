# Installing Pricewren and packing it as a Debian package with CPack:
#   cmake --build <build> --target package    (or scripts/package)
# gives pricewren_<version>-1_amd64.deb with the program in /usr/bin, its desktop entry, its icon in
# the hicolor theme (SVG, 48 and 256 pixels), its AppStream metainfo, its manual page, its
# copyright file and changelog in /usr/share/doc/pricewren, and the systemd user units of the
# watch list's daily check.

if(NOT TARGET pricewren)
    return()
endif()

include(GNUInstallDirs)
# "install" and CPack install what is built already; scripts/package and the packaging test build
# the program first. Without this, packing from a test build folder would rebuild everything.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(PRICEWREN_APP_ID "org.pricewren.Pricewren")
# Where the project's pages are published; the metainfo's screenshot is found under it. The
# default is a reserved name that never resolves: set the real address when publishing.
set(PRICEWREN_PUBLISH_URL "https://pricewren.invalid" CACHE STRING
    "Address under which docs/images of this project are published")
string(TIMESTAMP PRICEWREN_RELEASE_DATE "%Y-%m-%d" UTC)

set(_packaging "${PROJECT_SOURCE_DIR}/packaging")
set(_generated "${PROJECT_BINARY_DIR}/packaging")
configure_file("${_packaging}/${PRICEWREN_APP_ID}.metainfo.xml.in"
               "${_generated}/${PRICEWREN_APP_ID}.metainfo.xml" @ONLY)

install(TARGETS pricewren RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${_packaging}/${PRICEWREN_APP_ID}.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${_generated}/${PRICEWREN_APP_ID}.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${_packaging}/icons/pricewren.svg"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${PRICEWREN_APP_ID}.svg)

# The watch list's daily check as systemd user units, installed but not enabled: a user turns
# the timer on with "systemctl --user enable --now pricewren-watch.timer". The service names the
# program where the package puts it; an install elsewhere sets PRICEWREN_UNIT_BINDIR.
set(PRICEWREN_UNIT_BINDIR "/usr/${CMAKE_INSTALL_BINDIR}" CACHE STRING
    "Folder of the pricewren program named by the systemd user service")
configure_file("${_packaging}/pricewren-watch.service.in"
               "${_generated}/pricewren-watch.service" @ONLY)
install(FILES "${_generated}/pricewren-watch.service" "${_packaging}/pricewren-watch.timer"
        DESTINATION lib/systemd/user)
# The window's bus name, activatable: a click on a notification of that check starts the program
# on its watch list when no window runs. Started by the bus, the program is no part of the
# check's unit, which ends as soon as the check does.
configure_file("${_packaging}/${PRICEWREN_APP_ID}.service.in"
               "${_generated}/${PRICEWREN_APP_ID}.service" @ONLY)
install(FILES "${_generated}/${PRICEWREN_APP_ID}.service"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/services)

# The manual page, the copyright file and the Debian changelog, where Debian users look for them;
# the page and the changelog compressed as Debian wants them (best compression, no name or time
# in the gzip header, so that the same input always gives the same bytes).
# The package is the program's Debian packaging, revision 1: its version carries that revision.
set(PRICEWREN_DEB_RELEASE 1)
set(PRICEWREN_DEB_VERSION "${PROJECT_VERSION}-${PRICEWREN_DEB_RELEASE}")
configure_file("${_packaging}/pricewren.1" "${_generated}/pricewren.1" @ONLY)
configure_file("${_packaging}/changelog.Debian" "${_generated}/changelog.Debian" @ONLY)
find_program(PRICEWREN_GZIP gzip REQUIRED)
set(_gzipped)
foreach(_file pricewren.1 changelog.Debian)
    add_custom_command(
        OUTPUT "${_generated}/${_file}.gz"
        COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" "${PRICEWREN_GZIP}"
                "${_generated}/${_file}" "${_generated}/${_file}.gz"
        DEPENDS "${_generated}/${_file}"
        COMMENT "Compressing ${_file}"
        VERBATIM)
    list(APPEND _gzipped "${_generated}/${_file}.gz")
endforeach()
add_custom_target(pricewren_docs ALL DEPENDS ${_gzipped})
install(FILES "${_generated}/pricewren.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${_packaging}/copyright" "${_generated}/changelog.Debian.gz"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pricewren)

# The bitmap icons are drawn from the SVG at build time, so the two never disagree.
find_program(PRICEWREN_RSVG_CONVERT rsvg-convert)
if(PRICEWREN_RSVG_CONVERT)
    set(_pngs)
    foreach(_size 48 256)
        set(_png "${_generated}/icons/${_size}/${PRICEWREN_APP_ID}.png")
        add_custom_command(
            OUTPUT "${_png}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${_generated}/icons/${_size}"
            COMMAND ${PRICEWREN_RSVG_CONVERT} -w ${_size} -h ${_size}
                    "${_packaging}/icons/pricewren.svg" -o "${_png}"
            DEPENDS "${_packaging}/icons/pricewren.svg"
            COMMENT "Drawing the ${_size} px icon"
            VERBATIM)
        list(APPEND _pngs "${_png}")
        install(FILES "${_png}"
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
    endforeach()
    add_custom_target(pricewren_icons ALL DEPENDS ${_pngs})
else()
    message(WARNING "rsvg-convert (librsvg2-bin) not found: the package gets no PNG icons")
endif()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "pricewren")
set(CPACK_PACKAGE_VENDOR "Pricewren developers")
set(CPACK_PACKAGE_CONTACT "Pricewren developers <pricewren@pricewren.invalid>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compare game prices across 23 regional Origin stores")
# One string: separate arguments would become a list joined by semicolons.
# Lines of at most 80 columns, as Debian's tools show them in a terminal.
set(CPACK_PACKAGE_DESCRIPTION "Pricewren lists the Origin PC game store's catalog and compares\n\
a game's prices in 23 regional shops, converted to Chinese yuan with exchange\n\
rates read from public rate sites. Its window speaks Chinese.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A tool about games, not a game: Debian's games section is for games (in /usr/games).
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PRICEWREN_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Library dependencies come from the libraries the program links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's texts are Chinese: without a CJK font they show as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
# Only the program's own files: the tests, benchmarks and tools install nothing.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
