# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The window in use under Wine, heard through the recording: a note typed,
the flat box, a frequency typed, the presets, the message box."""

from desktop import wait_for
from winscenario import WindowsScenario
from wine import MESSAGE_TITLE, TIMEOUT


class UseTest(WindowsScenario):
    def test_a_note_typed_converts_and_sounds_once(self):
        program = self.start_program()
        table = [
            # typed over the selected note box, frequency, caption, pitch
            ("C0", "16", "Note : do 0", 16),
            ("E3", "165", "Note : mi 3", 165),
            ("B9", "15804", "Note : si 9", 15804),
        ]
        for typed, frequency, caption, pitch in table:
            with self.subTest(typed):
                start = program.mark()
                program.select_all_in("txtNote")
                program.type(typed)
                program.wait_panel(txtNote=typed, txtFreq=frequency, labelFreq=caption)
                self.assertTones(program.tones_since(start), [(pitch, 200)], typed)
        # A third character is cut, and the same note sounds again.
        start = program.mark()
        program.type("5")
        program.wait_panel(txtNote="B9", txtFreq="15804")
        self.assertTones(program.tones_since(start), [(15804, 200)], "B95")
        self.assertEqual(program.panel()["labelNote"], "Note A0 à G9")

    def test_each_click_on_the_flat_box_converts_and_sounds_once(self):
        program = self.start_program()
        table = [
            ("checked", True, "415", "Note : la 4 (bémol)", 415),
            ("unchecked", False, "440", "Note : la 4", 440),
        ]
        for tag, checked, frequency, caption, pitch in table:
            with self.subTest(tag):
                start = program.mark()
                program.click("chkBemol")
                program.wait_panel(chkBemol=checked, txtFreq=frequency, labelFreq=caption,
                                   txtNote="A4")
                self.assertTones(program.tones_since(start), [(pitch, 200)], tag)

    def test_a_frequency_typed_converts_at_each_digit_and_sets_the_flat(self):
        program = self.start_program()
        start = program.mark()
        program.select_all_in("txtFreq")
        program.type("466")
        program.wait_panel(txtFreq="466", txtNote="B4", chkBemol=True, labelNote="(466 Hz)",
                           labelFreq="Fréquence")
        # "4", "46", "466": one conversion and one tone each; the flat set by
        # the last starts no tone of its own. Four hertz hold too few
        # periods in 200 ms for a pitch.
        self.assertTones(program.tones_since(start), [(None, 200), (46, 200), (466, 200)])

    def test_each_preset_writes_converts_sounds_and_releases_the_one_before(self):
        program = self.start_program()
        # A flat shown first: the preset's conversion clears it, silently.
        program.click("chkBemol")
        program.wait_panel(chkBemol=True, txtFreq="415")
        table = [
            ("optNote0", "165", "E3", 165),
            ("optNote1", "220", "A3", 220),
            ("optNote5", "659", "E5", 659),
        ]
        for preset, frequency, note, pitch in table:
            with self.subTest(preset):
                start = program.mark()
                program.click(preset)
                panel = program.wait_panel(txtFreq=frequency, txtNote=note, preset=preset,
                                           chkBemol=False)
                self.assertEqual(panel["labelNote"], "(%s Hz)" % frequency)
                self.assertTones(program.tones_since(start), [(pitch, 200)], preset)

    def test_the_presets_follow_the_reference_pitch(self):
        program = self.start_program("--a4", "442", title="la = 442 Hz — Calcul de fréquence")
        start = program.mark()
        program.click("optNote0")
        program.wait_panel(txtFreq="166", txtNote="E3", preset="optNote0")
        self.assertTones(program.tones_since(start), [(166, 200)], "E at 442")

    def test_a_letter_shows_one_modal_box_and_changes_nothing(self):
        program = self.start_program()
        program.select_all_in("txtFreq")
        program.type("44")
        before = program.wait_panel(txtFreq="44", txtNote="F1", labelNote="(44 Hz)")

        start = program.mark()
        program.type("a")
        box = wait_for(lambda: program.ask("window")["box"], TIMEOUT, "the message box")
        # The text and one OK button, nothing else: no icon.
        self.assertEqual(box, {"title": MESSAGE_TITLE, "texts": ["Nombre erroné"],
                               "buttons": ["OK"]})
        boxes = wait_for(lambda: program.x_windows(MESSAGE_TITLE), TIMEOUT,
                         "the message box on the display")
        self.assertEqual(len(boxes), 1, "one box")

        # The window beneath takes no click while the box is open (the
        # box stands over its middle: a string at its edge).
        program.click("optNote5")
        # The window manager keeps the keyboard on the box above its owner.
        program.wait_focus(boxes[0])
        program.key("Return")
        wait_for(lambda: program.ask("window")["box"] is None, TIMEOUT, "the box to close")

        self.assertSilent(program.tones_since(start), "the letter, and a click under the box,")
        self.assertEqual(program.panel(), dict(before, txtFreq="44a"))

        # Live conversion is still on.
        start = program.mark()
        program.wait_focus(program.window)
        program.key("BackSpace")
        program.wait_panel(txtFreq="44")
        program.type("0")
        program.wait_panel(txtFreq="440", txtNote="A4", labelNote="(440 Hz)")
        self.assertTones(program.tones_since(start), [(44, 200), (440, 200)])

    def test_the_keyboard_presses_what_has_the_focus(self):
        program = self.start_program()
        # Tab to the loudspeaker, then to the first string, the group's one stop.
        table = [
            # keys, focus after them, panel values, tones
            (["Tab"] * 5, "cmdBeep", {}, []),
            (["space"], "cmdBeep", {}, [(440, 200)]),
            (["Tab", "Tab"], "optNote0", {"preset": None}, []),
            (["space"], "optNote0", {"preset": "optNote0", "txtFreq": "165"}, [(165, 200)]),
            # Within the strings the arrows move as Windows moves within a
            # group of option buttons: to the next or the one before, which
            # is pressed as the focus reaches it.
            (["Down"], "optNote1", {"preset": "optNote1", "txtFreq": "220"}, [(220, 200)]),
            (["Up"], "optNote0", {"preset": "optNote0", "txtFreq": "165"}, [(165, 200)]),
            (["Tab"], "txtNote", {"preset": "optNote0"}, []),
        ]
        for keys, focus, values, heard in table:
            with self.subTest(" ".join(keys)):
                start = program.mark()
                program.key(*keys)
                wait_for(lambda: program.ask("window")["focus"] == focus, TIMEOUT,
                         "the focus on " + focus)
                program.wait_panel(**values)
                self.assertTones(program.tones_since(start), heard, " ".join(keys))
