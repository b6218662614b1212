# SPDX-License-Identifier: GPL-3.0-or-later
# What Windows shows of a program: the project's icon (made from the SVG at build time, 16 to
# 256 px in one .ico) and a version resource. quorvane_windows_resources() does nothing elsewhere.
if(NOT WIN32)
  function(quorvane_windows_resources)
  endfunction()
  return()
endif()

enable_language(RC)
find_program(QUORVANE_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(QUORVANE_ICOTOOL icotool REQUIRED)

set(quorvane_ico ${CMAKE_BINARY_DIR}/windows/quorvane.ico)
set(quorvane_svg ${CMAKE_SOURCE_DIR}/packaging/org.quorvane.quorvane.svg)
set(quorvane_ico_images)
set(quorvane_ico_commands)
foreach(size 16 20 24 32 40 48 64 128 256)
  set(png ${CMAKE_BINARY_DIR}/windows/icon-${size}.png)
  # The 256 px image stays PNG inside the .ico, as Windows expects; the others become bitmaps.
  if(size EQUAL 256)
    list(APPEND quorvane_ico_images --raw=${png})
  else()
    list(APPEND quorvane_ico_images ${png})
  endif()
  list(APPEND quorvane_ico_commands COMMAND ${QUORVANE_RSVG_CONVERT} --width=${size}
       --height=${size} --output=${png} ${quorvane_svg})
endforeach()
add_custom_command(OUTPUT ${quorvane_ico}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows
  ${quorvane_ico_commands}
  COMMAND ${QUORVANE_ICOTOOL} --create --output=${quorvane_ico} ${quorvane_ico_images}
  DEPENDS ${quorvane_svg} VERBATIM)
add_custom_target(quorvane_ico DEPENDS ${quorvane_ico})

# Gives the program target the icon and a version resource with this description.
function(quorvane_windows_resources target description)
  set(QUORVANE_RC_ICON ${quorvane_ico})
  set(QUORVANE_RC_NAME ${target})
  set(QUORVANE_RC_DESCRIPTION ${description})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/windows/program.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${quorvane_ico})
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} quorvane_ico)
endfunction()
