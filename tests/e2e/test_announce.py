# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""A screen reader beside the loop and the results: its questions answered
while a piece sounds, its actions and the user's keys and clicks taken once
the piece has ended, and each result told where the focus is; on both
windows, each result spoken once, the focus left where the user put it."""

import sys
import time
import unittest

import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from desktop import SAMPLE_RATE, DesktopError, wait_for
from driver import MESSAGE_TITLE
from program import BY_NAME, TIMEOUT, Program
import scenario
from scenario import BOTH, PIECE_MS, TONE_MS, Scenario
import tones

# A sanity deadline for one question during a piece: the window answers
# within a few milliseconds; a screen reader gives up after 0.8 s.
QUESTION_S = 0.1
# Each piece lasts a little longer than a second once joined (test_loop.py).
JOIN_LATE_MS = 60
# The release's fade-out after the last piece (scenario.LOOP_LONGER_MS).
LOOP_LONGER_MS = 40
# How much sooner than its end is recorded a piece may return: waveOut's
# output returns 200 ms before the piece's end (the 100 ms it keeps queued,
# and 100 ms for the window to come back with its next tick before the end),
# and the recording lags what has been played.
RETURNS_AHEAD_S = 0.25


class LoopQuestionsTest(Scenario):
    window_kinds = BOTH

    def in_second_piece(self, tenths):
        """The loop started; returns once `tenths` of the second piece have
        been heard, with the recording's position before the loop."""
        start, onset = self.program.start_loop()
        self.program.recording.wait_until(onset + SAMPLE_RATE * (10 + tenths) // 10)
        return start, onset

    def test_ten_questions_during_a_piece_are_answered_at_once(self):
        program = self.program
        questions = program.screen_reader_questions()
        _, onset = self.in_second_piece(1)
        waits = []
        for what, question in questions:
            asked = time.monotonic()
            question()
            waits.append((what, time.monotonic() - asked))
        heard_to = program.recording.position()
        sys.stderr.write("questions during a piece: %s\n" % ", ".join(
            "%s %.1f ms" % (what, wait * 1000) for what, wait in waits))
        for what, wait in waits:
            self.assertLess(wait, QUESTION_S, "%s answered after %.0f ms" % (what, wait * 1000))
        # All of them while the second piece sounded.
        self.assertLess(heard_to, onset + SAMPLE_RATE * 2, "the questions outlasted the piece")
        self.assertEqual(program.text("txtFreq"), "440")
        self.assertTrue(program.checked("chkboucle"))

    def test_keys_typed_during_a_piece_are_taken_once_it_has_ended(self):
        program = self.program
        start, onset = self.in_second_piece(1)
        # The user types a 0 after 440; the box, asked meanwhile, is as it was.
        program.click("txtFreq")
        program.key("End")
        program.type("0")
        seen = set()
        while program.recording.position() < onset + SAMPLE_RATE * 17 // 10:
            asked = time.monotonic()
            seen.add(program.text("txtFreq"))
            self.assertLess(time.monotonic() - asked, QUESTION_S, "the box's text, asked")
        self.assertEqual(seen, {"440"}, "the keys taken during the piece")
        program.wait_panel(txtFreq="4400")
        off = program.recording.position()
        program.activate("chkboucle")
        program.wait_panel(chkboucle=False)
        program.silent_for(off, 2.0)

        samples = program.recording.samples(start, off + 2 * SAMPLE_RATE)
        heard = tones.find_tones(samples, SAMPLE_RATE)
        self.assertEqual(len(heard), 1, tones.describe(heard))
        self.assertFalse(heard[0].cut, tones.describe(heard))
        # Two whole pieces at the old pitch, then the digit's conversion.
        parts = tones.find_pitches(samples, heard[0])
        self.assertEqual(len(parts), 2, tones.describe(parts))
        self.assertAlmostEqual(parts[0].frequency, 440, delta=1.0)
        self.assertGreaterEqual(parts[0].duration_ms, 2 * PIECE_MS - tones.PITCH_WINDOW_MS)
        self.assertLessEqual(parts[0].duration_ms,
                             2 * PIECE_MS + 2 * JOIN_LATE_MS + tones.PITCH_WINDOW_MS)
        self.assertAlmostEqual(parts[1].frequency, 4400, delta=1.0)

    def test_an_action_during_a_piece_is_answered_at_once_and_taken_once_it_has_ended(self):
        program = self.program
        start, onset = self.in_second_piece(3)
        # The release through the screen reader: answered at once, while the
        # piece sounds on; the release takes effect once it has ended.
        program.activate("chkboucle")
        answered = program.recording.position()
        self.assertLess(answered, onset + 2 * SAMPLE_RATE, "the action waited for the piece")
        program.wait_panel(chkboucle=False)
        program.silent_for(answered, 2.0)

        heard = tones.find_tones(program.recording.samples(start, answered + 2 * SAMPLE_RATE),
                                 SAMPLE_RATE)
        self.assertEqual(len(heard), 1, tones.describe(heard))
        loop = heard[0]
        self.assertFalse(loop.cut, tones.describe(heard))
        # Two whole pieces, the one under way at the release the last.
        self.assertGreaterEqual(loop.duration_ms, 2 * PIECE_MS - 1.5, tones.describe(heard))
        self.assertLess(loop.duration_ms, 2 * PIECE_MS + 2 * JOIN_LATE_MS + LOOP_LONGER_MS,
                        tones.describe(heard))
        self.assertEqual(program.panel()["txtFreq"], "440")

    def test_a_string_or_a_text_given_during_a_piece_converts_once_it_has_ended(self):
        # What each gives without a loop (test_presets.py, test_reading.py),
        # and the pitch the loop carries on at.
        rows = [
            ("a string pressed", lambda program: program.activate("optNote2"),
             {"txtFreq": "294", "txtNote": "D4", "preset": "optNote2"}, 294),
            ("a note written", lambda program: program.set_text("txtNote", "C4"),
             {"txtFreq": "262", "txtNote": "C4"}, 262),
        ]
        for row, (what, act, result, pitch) in enumerate(rows):
            with self.subTest(what):
                program = self.program if row == 0 else self.start()
                start, onset = self.in_second_piece(3)
                act(program)
                program.wait_panel(**result)
                changed = program.recording.position()
                self.assertGreaterEqual(changed, onset + int((2 - RETURNS_AHEAD_S) * SAMPLE_RATE),
                                        "converted before the piece's end")
                # Released during what follows: the conversion's tone, or the
                # piece at the new pitch.
                program.activate("chkboucle")
                program.wait_panel(chkboucle=False)
                program.silent_for(changed, 2.5)

                samples = program.recording.samples(start, changed + int(2.5 * SAMPLE_RATE))
                heard = tones.find_tones(samples, SAMPLE_RATE)
                self.assertEqual(len(heard), 1, tones.describe(heard))
                self.assertFalse(heard[0].cut, tones.describe(heard))
                # The piece under way heard whole, then the new pitch: the
                # conversion's tone joined to the loop, and the piece after it
                # when the release came during it. The pitch changes where a
                # piece ends: Qt's toggle of a string is an animated click, a
                # tenth of a second later, which the next piece holds. (The
                # fade's last millisecond may hold too few periods for a pitch.)
                parts = [part for part in tones.find_pitches(samples, heard[0])
                         if part.frequency is not None or part.duration_ms > tones.PITCH_WINDOW_MS]
                self.assertAlmostEqual(parts[0].frequency, 440, delta=1.0,
                                       msg=tones.describe(parts))
                pieces = max(2, round(parts[0].duration_ms / PIECE_MS))
                self.assertPitches(parts[:1], [(440, pieces * PIECE_MS,
                                                pieces * (PIECE_MS + JOIN_LATE_MS))])
                self.assertEqual(len(parts), 2, tones.describe(parts))
                self.assertAlmostEqual(parts[1].frequency, pitch, delta=1.0,
                                       msg=tones.describe(parts))
                self.assertGreaterEqual(parts[1].duration_ms, TONE_MS - tones.PITCH_WINDOW_MS,
                                        tones.describe(parts))
                self.assertEqual(program.panel()["preset"], result.get("preset"))


class _Told:
    """What the window tells a screen reader through description changes, as
    (control, text): its results, and each control's own description given
    back once the focus has left it."""

    TYPE = "object:property-change:accessible-description"

    def __init__(self):
        self.events = []
        self.program = None
        self._listener = Atspi.EventListener.new(self._hear)
        self._listener.register(self.TYPE)

    def _hear(self, event):
        index = event.source.get_index_in_parent()
        self.events.append((self._control_at(index), event.any_data))

    def _control_at(self, index):
        for name in BY_NAME:
            try:
                accessible = self.program.accessible(name)
            except AssertionError:
                continue  # a label the window shows no text in
            if accessible.get_index_in_parent() == index:
                return name
        return index

    def close(self):
        self._listener.deregister(self.TYPE)

    def told(self):
        return [(name, text) for name, text in self.events
                if name not in BY_NAME or text != BY_NAME[name].tooltip]

    def given_back(self):
        return [name for name, text in self.events
                if name in BY_NAME and text == BY_NAME[name].tooltip]

    def settle(self):
        # Anything more would come with what has come.
        self.program.idle()
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def wait(self, count, what):
        context = GLib.MainContext.default()

        def come():
            while context.iteration(False):
                pass
            return len(what()) >= count

        wait_for(come, TIMEOUT, "%d events, %s so far" % (count, self.events))
        self.settle()
        return what()


class ResultsToldTest(Scenario):
    def setUp(self):
        super().setUp()
        # The window asks at its start which events are listened to.
        self.heard = _Told()
        self.addCleanup(self.heard.close)
        self.program.close()
        self.program = Program(scenario.desktop, scenario.program_path)
        self.addCleanup(self.program.close)
        self.heard.program = self.program

    def test_each_result_is_told_on_the_focused_control(self):
        program = self.program
        heard = self.heard
        rows = [
            ("a note typed: its note and frequency", "txtNote", "C4",
             [("txtNote", "do 4, 262 Hz")]),
            # Typed at once, each key while the tone of the one before sounds.
            ("a frequency typed: the last key's result", "txtFreq", "440",
             [("txtFreq", "la 4, 440 Hz")]),
        ]
        for tag, box, typed, told in rows:
            with self.subTest(tag):
                heard.events.clear()
                program.select_all_in(box)
                program.type(typed)
                self.assertEqual(heard.wait(len(told), heard.told), told)
        heard.events.clear()
        program.click("optNote0")
        program.wait_panel(txtFreq="165", preset="optNote0")
        self.assertEqual(heard.wait(1, heard.told),
                         [(program.focused_control(), "mi 3, 165 Hz")])
        # The controls read as before.
        for name in ("txtNote", "txtFreq", "optNote0"):
            self.assertEqual(program.accessible(name).get_description(), BY_NAME[name].tooltip)

    def test_a_control_left_has_its_own_description_back(self):
        program = self.program
        heard = self.heard
        program.select_all_in("txtNote")
        program.type("C4")
        heard.wait(1, heard.told)
        self.assertEqual(heard.given_back(), [])
        program.key("Tab")
        program.wait_focused("cmdNoteToFreq")
        self.assertEqual(heard.wait(1, heard.given_back), ["txtNote"])
        self.assertEqual(heard.told(), [("txtNote", "do 4, 262 Hz")])

    def test_a_refusal_tells_nothing_but_its_message(self):
        program = self.program
        program.select_all_in("txtFreq")
        program.type("4x")
        wait_for(program.message_box, TIMEOUT, "the message box")
        program.key("Return")
        wait_for(lambda: program.message_box() is None, TIMEOUT, "the box closed")
        self.heard.settle()
        # The 4 before the letter, overtaken by it, is not told.
        self.assertEqual(self.heard.told(), [])


class _Spoken:
    """What a screen reader speaks of the results, whichever the window,
    each text where that window tells it: the Qt window on the focused
    control (_Told); the Win32 window in its live region, the region's
    accessible name (the probe, listening as a screen reader does). A text
    told anywhere else is given with where it was, so that it fails."""

    def __init__(self, case):
        self.qt = case.kind.name == "qt"
        if self.qt:
            # The window asks at its start which events are listened to.
            self._told = _Told()
            case.addCleanup(self._told.close)
            case.program.close()
            case.program = Program(scenario.desktop, scenario.program_path)
            case.addCleanup(case.program.close)
            self._told.program = case.program
            self._taken = 0
        else:
            case.program.listen()
        self.program = case.program

    def _new(self):
        if self.qt:
            context = GLib.MainContext.default()
            while context.iteration(False):
                pass
            told = self._told.told()
            new, self._taken = told[self._taken:], len(told)
            focus = self.program.focused_control()
            return [text if control == focus else "%s (on %s)" % (text, control)
                    for control, text in new]
        return [change["text"] if change["from"] == "liveRegion" and
                change["name"] == change["text"] and change["invisible"] is False else
                "%s (from %s, named %s, invisible %s)" % (
                    change["text"], change["from"], change["name"], change["invisible"])
                for change in self.program.told()]

    def take(self, count):
        """The texts spoken since the last take, once `count` have been and
        the window is idle again (anything more would have come by then)."""
        spoken = []

        def come():
            spoken.extend(self._new())
            return len(spoken) >= count

        try:
            wait_for(come, self.program.TIMEOUT, "%d results spoken" % count)
        except DesktopError as error:
            raise AssertionError("%s; spoken: %r" % (error, spoken)) from None
        self.program.idle()
        spoken.extend(self._new())
        return spoken


class ResultsSpokenTest(Scenario):
    window_kinds = BOTH

    def setUp(self):
        super().setUp()
        self.spoken = _Spoken(self)

    def test_each_result_is_spoken_once_and_the_focus_stays(self):
        program = self.program
        # Each key waits for its result: a screen reader reads the text once
        # the event has come, which a quicker key could have changed.
        rows = [
            # tag, the control the user is on, each key typed there (None:
            # the control clicked) and what is spoken after it
            ("a note typed: its note and frequency", "txtNote", [("C4", ["do 4, 262 Hz"])]),
            ("a frequency typed: the note of each key's number", "txtFreq",
             [("4", ["do -2, 4 Hz"]), ("4", ["fa 1, 44 Hz"]), ("0", ["la 4, 440 Hz"])]),
            ("a burst of keys: its last result, once", "txtFreq", [("440", ["la 4, 440 Hz"])]),
            ("a flat note says its flat", "txtFreq",
             [("4", ["do -2, 4 Hz"]), ("6", ["sol 1 bémol, 46 Hz"]),
              ("6", ["si 4 bémol, 466 Hz"])]),
            ("a note typed with the flat: its flat too", "txtNote",
             [("E4", ["mi 4 bémol, 311 Hz"])]),
            ("the flat box released: the new frequency", "chkBemol",
             [(None, ["mi 4, 330 Hz"])]),
            ("the lowest string: its note and frequency", "optNote0",
             [(None, ["mi 3, 165 Hz"])]),
            ("the highest string", "optNote5", [(None, ["mi 5, 659 Hz"])]),
            ("the note button, the value unchanged", "cmdNoteToFreq",
             [(None, ["mi 5, 659 Hz"])]),
            ("the loudspeaker: what it plays", "cmdBeep", [(None, ["mi 5, 659 Hz"])]),
        ]
        for tag, control, steps in rows:
            with self.subTest(tag):
                if steps[0][0] is not None:
                    program.select_all_in(control)
                for keys, spoken in steps:
                    if keys is None:
                        program.click(control)
                    else:
                        program.type(keys)
                    self.assertEqual(self.spoken.take(len(spoken)), spoken, keys or control)
                self.assertEqual(program.focused_control(), control)
        self.assertEqual(program.panel()["txtFreq"], "659")

    def test_a_refusal_speaks_nothing_but_its_message(self):
        program = self.program
        program.select_all_in("txtFreq")
        program.type("4")
        self.assertEqual(self.spoken.take(1), ["do -2, 4 Hz"])
        program.type("x")
        boxes = wait_for(lambda: program.windows(MESSAGE_TITLE), program.TIMEOUT,
                         "the message box")
        program.keyboard_to_box(boxes[0])
        program.key("Return")
        wait_for(lambda: program.message_box() is None, program.TIMEOUT, "the box closed")
        self.assertEqual(self.spoken.take(0), [])
        self.assertEqual(program.panel()["txtFreq"], "4x")


if __name__ == "__main__":
    unittest.main()
