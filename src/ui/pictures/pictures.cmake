# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The drawings both windows are made from, included by src/ui and src/win32.
# The design's pictures are every drawing here but the icon's, each by the
# base name the design table gives it (app/windowdesign.h): a new picture is
# a new file and a row of the table, and nothing more.

set(DIAPASON_PICTURES_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB picture_files CONFIGURE_DEPENDS ${DIAPASON_PICTURES_DIR}/*.svg)
list(FILTER picture_files EXCLUDE REGEX "/icon(-[0-9]+)?\\.svg$")
set(DIAPASON_PICTURE_NAMES)
foreach(file IN LISTS picture_files)
  get_filename_component(name ${file} NAME_WE)
  list(APPEND DIAPASON_PICTURE_NAMES ${name})
endforeach()
list(SORT DIAPASON_PICTURE_NAMES)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)

# The program's icon as a square PNG of a side: drawn on a 32-pixel grid, it
# stays sharp at whole multiples of 32 only, so 16 and 48 have drawings of
# their own (icon-16.svg, icon-48.svg).
function(diapason_render_icon side png)
  set(drawing ${DIAPASON_PICTURES_DIR}/icon.svg)
  if(EXISTS ${DIAPASON_PICTURES_DIR}/icon-${side}.svg)
    set(drawing ${DIAPASON_PICTURES_DIR}/icon-${side}.svg)
  endif()
  get_filename_component(dir ${png} DIRECTORY)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${RSVG_CONVERT} --width=${side} --height=${side} --output=${png} ${drawing}
    DEPENDS ${drawing}
    COMMENT "Rendering the ${side}x${side} icon"
    VERBATIM)
endfunction()
