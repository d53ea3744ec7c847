# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows packages, left in the build tree: a 64-bit NSIS installer and a
# portable zip of the window program (diapason.exe) and the console one
# beside it (diapason.com), stripped of their debugging information.

find_program(DIAPASON_MAKENSIS makensis REQUIRED)
find_program(DIAPASON_ZIP zip REQUIRED)
if(NOT CMAKE_STRIP)
  message(FATAL_ERROR "no strip for the packages (binutils-mingw-w64-x86-64)")
endif()

set(package_base Diapason-${PROJECT_VERSION})
set(DIAPASON_INSTALLER ${CMAKE_BINARY_DIR}/${package_base}-setup-x86_64.exe)
set(DIAPASON_PORTABLE_ZIP ${CMAKE_BINARY_DIR}/${package_base}-portable-x86_64.zip)
set(stage ${CMAKE_BINARY_DIR}/packaging/Diapason)
set(license ${CMAKE_SOURCE_DIR}/COPYING)

set(staged ${stage}/diapason.exe ${stage}/COPYING.txt)
set(stage_commands
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
  COMMAND ${CMAKE_STRIP} -o ${stage}/diapason.exe $<TARGET_FILE:diapason_window>
  COMMAND ${CMAKE_COMMAND} -E copy ${license} ${stage}/COPYING.txt)
set(programs diapason_window)
set(nsis_defines -DWINDOW=${stage}/diapason.exe)
if(TARGET diapason_console)
  list(APPEND staged ${stage}/diapason.com)
  list(APPEND stage_commands
    COMMAND ${CMAKE_STRIP} -o ${stage}/diapason.com $<TARGET_FILE:diapason_console>)
  list(APPEND programs diapason_console)
  list(APPEND nsis_defines -DCONSOLE=${stage}/diapason.com)
endif()
# The program's icon, which src/win32 makes from its drawing.
set(icon ${CMAKE_BINARY_DIR}/src/win32/pictures/diapason.ico)

add_custom_command(OUTPUT ${staged}
  ${stage_commands}
  DEPENDS ${programs} ${license}
  COMMENT "Staging the Windows programs"
  VERBATIM)

add_custom_command(OUTPUT ${DIAPASON_INSTALLER}
  COMMAND ${DIAPASON_MAKENSIS} -V2 -NOCD -DVERSION=${PROJECT_VERSION}
    -DOUTFILE=${DIAPASON_INSTALLER} -DICON=${icon} -DLICENSE=${stage}/COPYING.txt
    ${nsis_defines} ${CMAKE_SOURCE_DIR}/data/windows/installer.nsi
  DEPENDS ${staged} diapason_win32_pictures ${CMAKE_SOURCE_DIR}/data/windows/installer.nsi
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Making the installer ${package_base}-setup-x86_64.exe"
  VERBATIM)

# -X: no owner or Unix times beyond the usual, so the zip is the same
# wherever it is made from the same programs.
add_custom_command(OUTPUT ${DIAPASON_PORTABLE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${DIAPASON_PORTABLE_ZIP}
  COMMAND ${DIAPASON_ZIP} -q -X -r ${DIAPASON_PORTABLE_ZIP} Diapason
  DEPENDS ${staged}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging
  COMMENT "Making the portable zip ${package_base}-portable-x86_64.zip"
  VERBATIM)

add_custom_target(windows_packages ALL DEPENDS ${DIAPASON_INSTALLER} ${DIAPASON_PORTABLE_ZIP})
