// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The sound layer: tone synthesis and the outputs that play it on each
// system. It knows core's ToneOutput and nothing else of the program, and
// no Qt: anything that wants a tone links this library alone.

#include "services.h"

#include <memory>

namespace diapason {

// The tone output the program uses on this system.
std::unique_ptr<ToneOutput> makeSystemToneOutput();

} // namespace diapason
