# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The six guitar presets, on both windows."""

from scenario import BOTH, TONE_MS, Scenario


class PresetsTest(Scenario):
    window_kinds = BOTH

    def test_each_preset_writes_converts_sounds_and_releases_the_one_before(self):
        program = self.program
        # A flat shown before the first preset: the preset's conversion clears
        # it, and the nested run that this starts sounds nothing.
        program.click("chkBemol")
        program.wait_panel(chkBemol=True, txtFreq="415")
        table = [
            ("optNote0", "165", "E3", 165),
            ("optNote1", "220", "A3", 220),
            ("optNote2", "294", "D4", 294),
            ("optNote3", "392", "G4", 392),
            ("optNote4", "494", "B4", 494),
            ("optNote5", "659", "E5", 659),
            ("optNote0", "165", "E3", 165),
        ]
        for preset, frequency, note, pitch in table:
            with self.subTest(preset + " " + frequency):
                start = program.mark()
                program.click(preset)
                panel = program.wait_panel(txtFreq=frequency, txtNote=note, preset=preset)
                self.assertEqual(panel["labelNote"], "(%s Hz)" % frequency)
                self.assertFalse(panel["chkBemol"])
                # Only the note-to-frequency direction writes it.
                self.assertEqual(panel["labelFreq"], "Note : la 4 (bémol)")
                self.assertTones(program.tones_since(start), [(pitch, TONE_MS)], preset)

    def test_the_last_preset_stays_pressed_while_the_user_types(self):
        program = self.program
        program.click("optNote3")
        program.wait_panel(preset="optNote3", txtFreq="392")
        program.select_all_in("txtNote")
        program.type("C4")
        program.wait_panel(txtFreq="262", txtNote="C4", preset="optNote3")

    def test_the_presets_follow_the_reference_pitch(self):
        program = self.start("--a4", "442", title="Calcul de fréquence — la = 442 Hz")
        start = program.mark()
        program.click("optNote0")
        program.wait_panel(txtFreq="166", txtNote="E3", preset="optNote0")
        self.assertTones(program.tones_since(start), [(166, TONE_MS)], "E at 442")
