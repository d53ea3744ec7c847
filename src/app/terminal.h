// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The conversions asked from a terminal. The answers come from the window's
// own Converter, run on a panel of its own: the same results and the same
// refusals.

#include "notes.h"
#include "panel.h"

namespace diapason {

class NumberConversion;
class ToneOutput;

struct TerminalAnswer
{
    bool ok = false;
    // The result when ok ("440", "Bb4"), otherwise why it was refused.
    Text text;
};

// A note as a terminal writes it: the letter, "b" for a flat, the octave
// ("A4", "Ab4"), or the letter and the octave with flat set ("A4" + --flat).
// Past the flat, a text of more than two characters is refused (the box
// would cut it to its first two); the rest goes into the note box, checked
// there. With play, the result sounds through tone as the window
// sounds it (200 ms); without, tone is not called.
TerminalAnswer noteToFrequencyInTerminal(const Text& note, bool flat,
                                         const ReferencePitch& reference, bool play,
                                         ToneOutput& tone, const NumberConversion& numbers);

// A frequency text as the frequency box takes it; the answer names the note
// with its flat in the text ("Bb4"). A character that is not a digit is
// refused with the window's message, "Nombre erroné".
TerminalAnswer frequencyToNoteInTerminal(const Text& freq, const ReferencePitch& reference,
                                         bool play, ToneOutput& tone,
                                         const NumberConversion& numbers);

} // namespace diapason
