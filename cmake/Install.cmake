# SPDX-License-Identifier: GPL-3.0-or-later
# Install rules and the Debian package. Included from the top CMakeLists.txt after every program's
# folder, so that the rules can ask which programs this build has.
include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(QUORVANE_APP_ID org.quorvane.quorvane)
set(quorvane_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(quorvane_generated ${PROJECT_BINARY_DIR}/packaging)

set(quorvane_programs)
foreach(program quorvane-emulator quorvane quorvane-cli)
  if(TARGET ${program})
    list(APPEND quorvane_programs ${program})
  endif()
endforeach()
install(TARGETS ${quorvane_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(NOT UNIX OR APPLE)
  return()
endif()

# The manual pages and the icon sizes need help2man, rsvg-convert and gzip; a package build
# (QUORVANE_PACKAGE) insists on them, any other build makes them only where the tools are there.
option(QUORVANE_PACKAGE "Build everything the Debian package carries, or fail" OFF)
find_program(QUORVANE_HELP2MAN help2man)
find_program(QUORVANE_RSVG_CONVERT rsvg-convert)
find_program(QUORVANE_GZIP gzip)
if(QUORVANE_PACKAGE AND NOT (QUORVANE_HELP2MAN AND QUORVANE_RSVG_CONVERT AND QUORVANE_GZIP))
  message(FATAL_ERROR "A package build needs help2man, rsvg-convert and gzip (scripts/setup.sh)")
endif()
set(quorvane_data_files)

# Gzipped without a name or a time stamp inside, so that the same input gives the same package.
function(quorvane_gzip source folder)
  get_filename_component(name ${source} NAME)
  set(packed ${quorvane_generated}/${folder}/${name}.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${QUORVANE_GZIP} -9 -n -c ${source} > ${packed}
    DEPENDS ${source} VERBATIM)
  set(quorvane_data_files ${quorvane_data_files} ${packed} PARENT_SCOPE)
endfunction()

if(QUORVANE_GZIP)
  set(docdir ${CMAKE_INSTALL_DATADIR}/doc/quorvane)
  file(MAKE_DIRECTORY ${quorvane_generated}/doc ${quorvane_generated}/man)
  install(FILES ${quorvane_packaging}/copyright DESTINATION ${docdir})
  quorvane_gzip(${quorvane_packaging}/changelog doc)
  install(FILES ${quorvane_generated}/doc/changelog.gz DESTINATION ${docdir})
endif()

# Manual pages: each command-line program's page is made from its own --help.
if(QUORVANE_HELP2MAN AND QUORVANE_GZIP AND NOT CMAKE_CROSSCOMPILING)
  set(summary_quorvane-emulator "plays a repeater controller on a pseudo-terminal")
  set(summary_quorvane-cli "back up, compare, change and restore a repeater controller")
  foreach(program quorvane-emulator quorvane-cli)
    if(NOT TARGET ${program})
      continue()
    endif()
    set(page ${quorvane_generated}/man/${program}.1)
    set(extra ${quorvane_packaging}/${program}.h2m)
    set(includes --include=${extra})
    set(subcommands)
    if(program STREQUAL quorvane-cli)
      # Each subcommand's options, from its own --help.
      set(subcommands ${quorvane_generated}/man/${program}-subcommands.h2m)
      set(script ${quorvane_packaging}/subcommands-h2m.sh)
      add_custom_command(OUTPUT ${subcommands}
        COMMAND ${script} $<TARGET_FILE:${program}> > ${subcommands}
        DEPENDS ${program} ${script} VERBATIM)
      list(APPEND includes --include=${subcommands})
    endif()
    add_custom_command(OUTPUT ${page}
      COMMAND ${QUORVANE_HELP2MAN} --no-info --version-string=${PROJECT_VERSION}
              --name=${summary_${program}} ${includes} --output=${page}
              $<TARGET_FILE:${program}>
      DEPENDS ${program} ${extra} ${subcommands} VERBATIM)
    quorvane_gzip(${page} man)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
endif()

# The daily fleet check as systemd user units (off until the user enables the timer), and an
# example fleet file.
if(TARGET quorvane-cli AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  install(FILES ${quorvane_packaging}/quorvane-fleet.service ${quorvane_packaging}/quorvane-fleet.timer
          DESTINATION lib/systemd/user)
  install(FILES ${quorvane_packaging}/fleet.toml ${quorvane_packaging}/quorvane-fleet-notify.service
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvane/examples)
endif()

if(TARGET quorvane)
  if(QUORVANE_GZIP)
    quorvane_gzip(${quorvane_packaging}/quorvane.1 man)
    install(FILES ${quorvane_generated}/man/quorvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  install(FILES ${quorvane_packaging}/${QUORVANE_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${quorvane_packaging}/${QUORVANE_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${quorvane_packaging}/${QUORVANE_APP_ID}.svg DESTINATION ${icons}/scalable/apps)
  if(QUORVANE_RSVG_CONVERT)
    foreach(size 16 22 24 32 48 64 128 256)
      set(png ${quorvane_generated}/icons/${size}/${QUORVANE_APP_ID}.png)
      file(MAKE_DIRECTORY ${quorvane_generated}/icons/${size})
      add_custom_command(OUTPUT ${png}
        COMMAND ${QUORVANE_RSVG_CONVERT} --width=${size} --height=${size} --output=${png}
                ${quorvane_packaging}/${QUORVANE_APP_ID}.svg
        DEPENDS ${quorvane_packaging}/${QUORVANE_APP_ID}.svg VERBATIM)
      list(APPEND quorvane_data_files ${png})
      install(FILES ${png} DESTINATION ${icons}/${size}x${size}/apps)
    endforeach()
  endif()
endif()

add_custom_target(quorvane_package_data ALL DEPENDS ${quorvane_data_files})

# The Debian package: cpack -G DEB in the build folder (scripts/package.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
# CPack would take the version of the outermost project, which is another one when this build is
# a subproject.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(CPACK_PACKAGE_VERSION_MINOR ${PROJECT_VERSION_MINOR})
set(CPACK_PACKAGE_VERSION_PATCH ${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_VENDOR "The Quorvane developers")
set(CPACK_PACKAGE_CONTACT
    "Quorvane maintainers <maintainers@users.noreply.c-seed-77666918.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "configure and test the controller board of a radio repeater")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvane reads the 52-byte parameter block of a repeater controller (an AVR
board) over a serial line at 4800 baud, shows every parameter in one window,
writes it back whole or only where changed, keeps it in Intel HEX .eep files,
and sends the board its test, reset and PTT commands.

quorvane-cli does the same jobs from a shell, for backups, comparisons and
scripted restores; quorvane-emulator plays the controller on a
pseudo-terminal, so that the program can be tried without a board.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(TARGET quorvane)
  # The libraries do not name it, yet without a platform plugin Qt cannot open a window.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
include(CPack)
