// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Shared by the resource scripts and the code. The pictures are named
// PICTURE_<NAME>_<SCALE> by their SVG's base name (pictures.rc, generated).

// The first icon group is the one Windows shows for the program file.
#define kProgramIconId 1
