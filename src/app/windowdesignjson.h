// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The design table as JSON, for the tools that cannot read C++: the
// end-to-end tests and the benchmarks find the controls by it. The build
// writes it once (diapason_design_json); nothing reads it at run time.
//
// An object with clientWidth, clientHeight, backgroundPicture, iconPicture,
// timerIntervalMs, the lengths of a conversion's tone and of a loop's piece
// (conversionToneMs, loopPieceMs: what the tests listen for) and controls:
// in Tab order, each with the members of design::Control, its place as
// [left, top, width, height], its kind and alignment by their names in the
// enums, and its colours as "#RRGGBB", "system" or "transparent".

#include <string>
#include <string_view>

namespace diapason::design {

std::string designJson();

// A JSON string literal, quotes included, of UTF-8 text.
std::string jsonString(std::string_view text);

} // namespace diapason::design
