# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds for 64-bit Windows with Debian's mingw-w64 (posix threads, for
# std::thread and std::mutex). The programs run here under Wine, which is
# CTest's emulator for the tests (tests/windows/wine-run).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DIAPASON_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DIAPASON_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DIAPASON_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DIAPASON_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${DIAPASON_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${DIAPASON_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${DIAPASON_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthreads linked in: the executables need
# no DLL but Windows' own, so that one file runs wherever it is copied.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The tests (and anything else CMake runs of the build) run under Wine, in
# a prefix of the build tree's own that the tests' wine fixture makes.
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine-run --dir ${CMAKE_BINARY_DIR}/wine)
