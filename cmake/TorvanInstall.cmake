# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts where (GNUInstallDirs), the man pages made from the
# programs' own --help, the icon's PNG sizes made from its SVG, and the Debian
# package CPack builds from the same rules (scripts/package).
# A sanitized build is for the tests only: nothing of it is installed or shipped.
if(NOT TORVAN_WITH_QT OR TORVAN_SANITIZE OR NOT TARGET torvan-cli OR NOT TARGET torvan-sim)
  return()
endif()

set(TORVAN_PROGRAMS torvan-cli torvan-sim)
if(TARGET torvan)
  list(APPEND TORVAN_PROGRAMS torvan)
endif()
install(TARGETS ${TORVAN_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The templates a first start copies into the user's configuration folder.
install(FILES templates/Torvan_6_0.ini templates/isotestobject.txt templates/reinit.txt
        DESTINATION ${TORVAN_TEMPLATES_DIR})

install(FILES data/torvan.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/torvan.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/torvan-cli.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME torvan-cli)
install(FILES data/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/torvan)

find_program(TORVAN_RSVG_CONVERT rsvg-convert)
if(TORVAN_RSVG_CONVERT)
  set(icons)
  foreach(size 16 32 48 64 128 256)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/torvan.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${TORVAN_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CMAKE_SOURCE_DIR}/data/torvan.svg
        DEPENDS ${CMAKE_SOURCE_DIR}/data/torvan.svg VERBATIM)
    list(APPEND icons ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(torvan_icons ALL DEPENDS ${icons})
else()
  message(WARNING "rsvg-convert not found (Debian: librsvg2-bin): only the SVG icon is installed")
endif()

find_program(TORVAN_HELP2MAN help2man)
if(TORVAN_HELP2MAN AND NOT CMAKE_CROSSCOMPILING)
  set(pages)
  set(TORVAN_MAN_NAME_torvan "operator program of the Torvan chest deflection instrument")
  set(TORVAN_MAN_NAME_torvan-cli "the Torvan operator program's core without a window")
  set(TORVAN_MAN_NAME_torvan-sim "a simulated Torvan instrument on TCP and a pseudo-terminal")
  foreach(program ${TORVAN_PROGRAMS})
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                ${TORVAN_HELP2MAN} --no-info --no-discard-stderr --version-option=--version
                "--name=${TORVAN_MAN_NAME_${program}}" --output=${page} $<TARGET_FILE:${program}>
        DEPENDS ${program} VERBATIM)
    list(APPEND pages ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_target(torvan_man ALL DEPENDS ${pages})
else()
  message(WARNING "help2man not found (Debian: help2man): no man pages")
endif()

# The Debian package: cpack -G DEB in the build folder (scripts/package).
set(CPACK_PACKAGE_NAME torvan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Torvan developers")
set(CPACK_PACKAGE_CONTACT "Torvan developers <torvan@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator program of the Torvan chest deflection instrument")
set(CPACK_PACKAGE_DESCRIPTION "Torvan connects to the optical chest deflection instrument of a crash-test \
dummy over a serial port or TCP, erases, arms and triggers it, downloads the recording, triangulates raw sensor \
words with the calibration file, derives IR-TRACC style deflections, filters to SAE J211 / ISO 6487 channel \
classes, plots, and exports CSV, DIAdem and ISO MME files. It comes with torvan-cli, the same without a window, \
and torvan-sim, a simulated instrument. Licence: GPL-3.0-or-later.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link, as Debian names them (dpkg-shlibdeps), and
# the platform plugins the window needs to open on a desktop.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_GENERATOR DEB)
include(CPack)
