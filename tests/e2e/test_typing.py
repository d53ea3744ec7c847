# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Live conversion as the user types, in both boxes, and the flat box, on
both windows."""

from scenario import BOTH, TONE_MS, Scenario


class TypingTest(Scenario):
    window_kinds = BOTH

    def test_a_note_typed_converts_and_sounds_once(self):
        program = self.program
        table = [
            # text typed over the selected note box, frequency, caption
            ("C0", "16", "Note : do 0", 16),
            ("B9", "15804", "Note : si 9", 15804),
            ("E3", "165", "Note : mi 3", 165),
        ]
        for typed, frequency, caption, pitch in table:
            with self.subTest(typed):
                start = program.mark()
                program.select_all_in("txtNote")
                program.type(typed)
                program.wait_panel(txtNote=typed, txtFreq=frequency, labelFreq=caption)
                # The letter alone is no note: only the octave digit converts.
                self.assertTones(program.tones_since(start), [(pitch, TONE_MS)], typed)
        # Only the other direction writes the note caption.
        self.assertEqual(program.text("labelNote"), "Note A0 à G9")

    def test_each_click_on_the_flat_box_converts_and_sounds_once(self):
        program = self.program
        table = [
            ("checked", True, "415", "Note : la 4 (bémol)", 415),
            ("unchecked", False, "440", "Note : la 4", 440),
            ("checked again", True, "415", "Note : la 4 (bémol)", 415),
        ]
        for tag, checked, frequency, caption, pitch in table:
            with self.subTest(tag):
                start = program.mark()
                program.click("chkBemol")
                program.wait_panel(chkBemol=checked, txtFreq=frequency, labelFreq=caption,
                                   txtNote="A4")
                self.assertTones(program.tones_since(start), [(pitch, TONE_MS)], tag)

    def test_what_is_no_note_converts_nothing_and_a_third_character_is_cut(self):
        program = self.program
        table = [
            # typed over the selected note box, what the box then shows,
            # frequency, caption, tones
            ("a4", "a4", "440", "Fréquence", []),
            ("H4", "H4", "440", "Fréquence", []),
            ("A45", "A4", "440", "Note : la 4", [(440, TONE_MS), (440, TONE_MS)]),
        ]
        for typed, shown, frequency, caption, heard in table:
            with self.subTest(typed):
                start = program.mark()
                program.select_all_in("txtNote")
                program.type(typed)
                program.wait_panel(txtNote=shown, txtFreq=frequency, labelFreq=caption)
                self.assertTones(program.tones_since(start), heard, typed)

    def test_a_frequency_typed_converts_at_each_digit(self):
        program = self.program
        table = [
            # typed over the selected frequency box, note, flat, the tones of
            # "2", "26", "261": one conversion and one tone per digit. Two or
            # four hertz hold too few periods in 200 ms for a pitch, and fade
            # over their length.
            ("261", "C4", False, [(None, TONE_MS, "faded"), (26, TONE_MS), (261, TONE_MS)]),
            # The flat set by the conversion starts no second tone.
            ("466", "B4", True, [(None, TONE_MS, "faded"), (46, TONE_MS), (466, TONE_MS)]),
        ]
        for typed, note, flat, heard in table:
            with self.subTest(typed):
                start = program.mark()
                program.select_all_in("txtFreq")
                program.type(typed)
                program.wait_panel(txtFreq=typed, txtNote=note, chkBemol=flat,
                                   labelNote="(%s Hz)" % typed, labelFreq="Fréquence")
                self.assertTones(program.tones_since(start), heard, typed)

        start = program.mark()
        program.key("End", "BackSpace", "BackSpace", "BackSpace")
        program.type("440")
        program.wait_panel(txtFreq="440", txtNote="A4", chkBemol=False, labelNote="(440 Hz)")
        # "46", "4", then the empty box, which converts nothing; "4", "44",
        # "440", whose clearing of the flat box starts no tone of its own.
        self.assertTones(program.tones_since(start),
                         [(46, TONE_MS), (None, TONE_MS, "faded"), (None, TONE_MS, "faded"),
                          (44, TONE_MS), (440, TONE_MS)])
