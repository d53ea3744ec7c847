# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The boxes' text as a screen reader asks for it through AT-SPI: every
question about every offset answered at once, each text read whole, the
window still answering after each question, and the selection events the
reader hears as the focus passes through a box."""

import sys
import time

from gi.repository import Atspi, GLib

from desktop import wait_for
from program import ATSPI_CALL_MS, BY_NAME, MESSAGE_TITLE, TIMEOUT, TITLE, Program
import scenario
from scenario import Scenario

B = Atspi.TextBoundaryType
BOUNDARIES = [B.CHAR, B.WORD_START, B.WORD_END, B.SENTENCE_START, B.SENTENCE_END,
              B.LINE_START, B.LINE_END]
# A sanity deadline for one question: each is one round trip to an idle
# window, a millisecond or so. One that spins is given up after a second.
QUESTION_S = 0.1
SPINNING_MS = 1000

NOTHING = ("", -1, -1)

# A text, the box it is put in, and what the box answers for the text at
# each offset from -1 (the end) to one past the end, by boundary: the
# character there, the word (with the spaces after it), the sentence, the
# line. The note box keeps two characters; a frequency of more than five
# is refused quietly, so the long text goes there.
TEXTS = [
    ("txtNote", "A4", {
        "char": [("", 2, 2), ("A", 0, 1), ("4", 1, 2), ("", 2, 2), NOTHING],
        "word": [("A4", 0, 2)] * 4 + [NOTHING],
        "sentence": [("A4", 0, 2)] * 4 + [NOTHING],
        "line": [("A4", 0, 2)] * 4 + [NOTHING],
    }),
    ("txtFreq", "", {
        "char": [("", 0, 0), ("", 0, 0), NOTHING],
        "word": [("", 0, 0), ("", 0, 0), NOTHING],
        "sentence": [("", 0, 0), ("", 0, 0), NOTHING],
        "line": [("", 0, 0), ("", 0, 0), NOTHING],
    }),
    ("txtFreq", "440", {
        "char": [("", 3, 3), ("4", 0, 1), ("4", 1, 2), ("0", 2, 3), ("", 3, 3), NOTHING],
        "word": [("440", 0, 3)] * 5 + [NOTHING],
        "sentence": [("440", 0, 3)] * 5 + [NOTHING],
        "line": [("440", 0, 3)] * 5 + [NOTHING],
    }),
    ("txtFreq", "Ré 4 bémol", {
        "char": [("", 10, 10), ("R", 0, 1), ("é", 1, 2), (" ", 2, 3), ("4", 3, 4),
                 (" ", 4, 5), ("b", 5, 6), ("é", 6, 7), ("m", 7, 8), ("o", 8, 9),
                 ("l", 9, 10), ("", 10, 10), NOTHING],
        "word": [("bémol", 5, 10), ("Ré ", 0, 3), ("Ré ", 0, 3), ("Ré ", 0, 3),
                 ("4 ", 3, 5), ("4 ", 3, 5), ("bémol", 5, 10), ("bémol", 5, 10),
                 ("bémol", 5, 10), ("bémol", 5, 10), ("bémol", 5, 10), ("bémol", 5, 10),
                 NOTHING],
        "sentence": [("Ré 4 bémol", 0, 10)] * 12 + [NOTHING],
        "line": [("Ré 4 bémol", 0, 10)] * 12 + [NOTHING],
    }),
]
# Typed, and read "50." once.
TYPED_50X = {
    "char": [("", 3, 3), ("5", 0, 1), ("0", 1, 2), ("x", 2, 3), ("", 3, 3), NOTHING],
    "word": [("50x", 0, 3)] * 5 + [NOTHING],
    "sentence": [("50x", 0, 3)] * 5 + [NOTHING],
    "line": [("50x", 0, 3)] * 5 + [NOTHING],
}
INT_MIN = -2 ** 31
INT_MAX = 2 ** 31 - 1
# A range asked of the frequency box's "440", and the range of its text it
# is measured as: (start, end), or None for no rectangle. Qt's bridge asks
# the box about every offset of the range, one by one.
RANGES = [
    ("every int", INT_MIN, INT_MAX, (0, 3)),
    ("to ten million", 0, 10_000_000, (0, 3)),
    ("from before the start to the end", INT_MIN, -1, (0, 3)),
    ("from inside to past every text", 1, INT_MAX, (1, 3)),
    ("from far before the start into the text", -1_000_000, 2, (0, 2)),
    ("past every text", INT_MAX - 1, INT_MAX, None),
    ("all before the start", INT_MIN, -2, None),
    ("ending far before the start", 0, INT_MIN, None),
]
NO_RECTANGLE = (-1, -1, 0, 0)
# A text inserted into the frequency box's "4" after its 4, with a length:
# the box's text then, three characters. A length past the text's is the
# text's: Qt's bridge would pad the text to it.
INSERTIONS = [
    ("the text's length", "40", 2, "440"),
    ("a shorter length", "409", 2, "440"),
    ("a length past the text", "40", 1000, "440"),
]
KIND = {B.CHAR: "char", B.WORD_START: "word", B.WORD_END: "word", B.SENTENCE_START: "sentence",
        B.SENTENCE_END: "sentence", B.LINE_START: "line", B.LINE_END: "line"}


class _Questions:
    """Asks the window, each question timed and followed by one the window
    can only answer if it still runs its event loop."""

    def __init__(self, test):
        self.test = test
        self.slowest = 0.0
        self.count = 0

    def ask(self, what, question):
        begun = time.monotonic()
        try:
            answer = question()
        except GLib.Error as error:
            self.test.fail("%s: no answer (%s)" % (what, error.message))
        took = time.monotonic() - begun
        self.slowest = max(self.slowest, took)
        self.count += 1
        self.test.assertLess(took, QUESTION_S, what)
        # libatspi answers a failed name with an empty one.
        self.test.assertEqual(self.test.program.frame.get_name(), TITLE, "the window after " + what)
        return answer


class ReadingTest(Scenario):
    def setUp(self):
        super().setUp()
        self.questions = _Questions(self)
        Atspi.set_timeout(SPINNING_MS, SPINNING_MS)
        self.addCleanup(Atspi.set_timeout, ATSPI_CALL_MS, ATSPI_CALL_MS)
        self.addCleanup(self._report_times)

    def _report_times(self):
        if self.questions.count:
            sys.stderr.write("%d questions, the slowest answered in %.1f ms\n" % (
                self.questions.count, 1000 * self.questions.slowest))

    def read_table(self, name, text, expected):
        """Every question a screen reader asks about the box's text: all of
        them asked first, each answered in time, then the answers checked."""
        accessible = self.program.accessible(name)
        ask = self.questions.ask
        T = Atspi.Text
        length = len(text)
        told = []  # (question, answer, what it should be: None for any unit)
        told.append(("count", ask("count", lambda: T.get_character_count(accessible)), length))
        for what, start, end, whole in (("text", 0, -1, text),
                                        ("text to its length", 0, length, text),
                                        ("text from 1", 1, length, text[1:])):
            told.append((what, ask(what, lambda: T.get_text(accessible, start, end)), whole))
        for boundary in BOUNDARIES:
            for index, offset in enumerate(range(-1, length + 2)):
                for side in ("before", "at", "after"):
                    what = "%s %r: text %s %d by %s" % (name, text, side, offset,
                                                         boundary.value_nick)
                    question = getattr(T, "get_text_%s_offset" % side)
                    unit = ask(what, lambda: question(accessible, offset, boundary))
                    told.append((what, (unit.content, unit.start_offset, unit.end_offset),
                                 expected[KIND[boundary]][index] if side == "at" else None))
        # One run over the whole text, from wherever it is asked.
        for offset in range(0, length + 1):
            what = "%s %r: attribute run at %d" % (name, text, offset)
            run = ask(what, lambda: T.get_attribute_run(accessible, offset, True))
            told.append((what, (run.start_offset, run.end_offset), (0, length)))

        for what, answer, wanted in told:
            if wanted is not None:
                self.assertEqual(answer, wanted, what)
            elif answer[1] >= 0:
                # Whatever the unit, its text is the text between its offsets.
                self.assertEqual(answer[0], text[answer[1]:answer[2]], what)
            else:
                self.assertEqual(answer, NOTHING, what)

    def test_every_offset_and_boundary_of_each_text_is_answered_at_once(self):
        for name, text, expected in TEXTS:
            with self.subTest("%s %r" % (name, text)):
                if self.program.text(name) != text:
                    self.program.set_text(name, text)
                    self.program.wait_panel(**{name: text})
                self.read_table(name, text, expected)
                # The caret after a whole text written: at its end.
                self.assertEqual(Atspi.Text.get_caret_offset(self.program.accessible(name)),
                                 len(text))

    def test_a_range_past_the_text_is_measured_at_once_as_the_text(self):
        program = self.program
        program.set_text("txtFreq", "440")
        program.wait_panel(txtFreq="440")
        box = program.accessible("txtFreq")
        ask = self.questions.ask

        def extents(start, end, coordinates):
            rect = Atspi.Text.get_range_extents(box, start, end, coordinates)
            return rect.x, rect.y, rect.width, rect.height

        for coordinates in (Atspi.CoordType.SCREEN, Atspi.CoordType.WINDOW):
            # What is compared with: the text's own rectangles, there.
            self.assertGreater(extents(0, 3, coordinates)[2], 0)
            for what, start, end, measured in RANGES:
                with self.subTest(what, coordinates=coordinates.value_nick):
                    answer = ask("%s from %d to %d" % (what, start, end),
                                 lambda: extents(start, end, coordinates))
                    wanted = NO_RECTANGLE if measured is None else extents(*measured, coordinates)
                    self.assertEqual(answer, wanted)

    def test_an_inserted_text_is_cut_to_its_length_at_most(self):
        program = self.program
        box = program.accessible("txtFreq")
        # An insertion acts: it waits for the tone that the text before it
        # sounds, as a key would.
        Atspi.set_timeout(ATSPI_CALL_MS, ATSPI_CALL_MS)
        for what, text, length, after in INSERTIONS:
            with self.subTest(what):
                program.set_text("txtFreq", "4")
                program.wait_panel(txtFreq="4")
                self.assertTrue(Atspi.EditableText.insert_text(box, 1, text, length))
                # Converted: nothing past the text it was given.
                program.wait_panel(txtFreq=after, txtNote="A4")
                self.assertEqual(Atspi.Text.get_character_count(box), 3)

    def test_a_typed_frequency_with_a_letter_is_read_whole(self):
        program = self.program
        program.select_all_in("txtFreq")
        program.type("50")
        program.wait_panel(txtFreq="50")
        program.type("x")
        boxes = wait_for(lambda: program.windows(MESSAGE_TITLE), TIMEOUT, "the message box")
        program.focus_window(boxes[0])
        program.key("Return")
        wait_for(lambda: not program.windows(MESSAGE_TITLE), TIMEOUT, "the box to close")
        program.wait_panel(txtFreq="50x")

        box = program.accessible("txtFreq")
        T = Atspi.Text
        # As a reader reads the line it has come to: from the caret, at the end.
        caret = T.get_caret_offset(box)
        self.assertEqual(caret, 3)
        line = T.get_text_at_offset(box, caret, B.LINE_START)
        self.assertEqual((line.content, line.start_offset, line.end_offset), ("50x", 0, 3))
        self.read_table("txtFreq", "50x", TYPED_50X)

    def test_a_selected_frequency_is_read_whole(self):
        program = self.program
        program.select_all_in("txtFreq")
        box = program.accessible("txtFreq")
        T = Atspi.Text
        wait_for(lambda: T.get_n_selections(box) == 1, TIMEOUT, "the selection")
        selection = T.get_selection(box, 0)
        self.assertEqual((selection.start_offset, selection.end_offset), (0, 3))
        self.assertEqual(T.get_text(box, selection.start_offset, selection.end_offset), "440")
        self.assertEqual(T.get_caret_offset(box), 3)
        # A reader splits what it reads by attribute runs: one, over all of it.
        run = T.get_attribute_run(box, selection.start_offset, True)
        self.assertEqual((run.start_offset, run.end_offset), (0, 3))

        # Set and taken away as a screen reader does.
        T.set_selection(box, 0, 1, 3)
        wait_for(lambda: (T.get_selection(box, 0).start_offset,
                          T.get_selection(box, 0).end_offset) == (1, 3), TIMEOUT,
                 "the selection set")
        self.assertEqual(T.get_text(box, 1, 3), "40")
        T.remove_selection(box, 0)
        wait_for(lambda: T.get_n_selections(box) == 0, TIMEOUT, "no selection")


class _Heard:
    """The events a screen reader hears, as (event, control's tooltip, detail)."""

    TYPES = ("object:text-selection-changed", "object:state-changed:focused")

    def __init__(self):
        self.events = []
        self._listener = Atspi.EventListener.new(self._hear)
        for kind in self.TYPES:
            self._listener.register(kind)

    def _hear(self, event):
        self.events.append((event.type, event.source.get_description(), event.detail1))

    def close(self):
        for kind in self.TYPES:
            self._listener.deregister(kind)

    def wait(self, event, name, detail=None):
        """Runs the main loop until `event` has come from `name`."""
        tooltip = BY_NAME[name].tooltip
        context = GLib.MainContext.default()

        def come():
            while context.iteration(False):
                pass
            return any(kind == event and source == tooltip and detail in (None, told)
                       for kind, source, told in self.events)

        wait_for(come, TIMEOUT, "%s from %s" % (event, name))

    def from_control(self, event, name):
        tooltip = BY_NAME[name].tooltip
        return [told for kind, source, told in self.events if kind == event and source == tooltip]


class SelectionEventsTest(Scenario):
    def setUp(self):
        super().setUp()
        # The window asks at its start which events are listened to.
        self.heard = _Heard()
        self.addCleanup(self.heard.close)
        self.program.close()
        self.program = Program(scenario.desktop, scenario.program_path)

    def leave_note_box(self):
        self.heard.events.clear()
        self.program.key("Tab")
        self.heard.wait("object:state-changed:focused", "cmdNoteToFreq", 1)
        return self.heard.from_control("object:text-selection-changed", "txtNote")

    def enter_note_box_backwards(self):
        program = self.program
        program.key("Tab")
        self.heard.wait("object:state-changed:focused", "cmdNoteToFreq", 1)
        self.heard.events.clear()
        # Shift+Tab selects the box's whole text as it takes the focus.
        program.key("shift+Tab")
        self.heard.wait("object:state-changed:focused", "txtNote", 1)
        self.assertEqual(Atspi.Text.get_n_selections(program.accessible("txtNote")), 1)

    def test_a_box_selected_by_the_tab_alone_is_left_in_silence(self):
        self.enter_note_box_backwards()
        self.assertEqual(self.leave_note_box(), [])
        # The selection is gone all the same.
        self.assertEqual(Atspi.Text.get_n_selections(self.program.accessible("txtNote")), 0)

    def test_a_selection_the_user_made_is_heard_going(self):
        self.enter_note_box_backwards()
        self.heard.events.clear()
        self.program.key("shift+Left")
        self.heard.wait("object:text-selection-changed", "txtNote")
        selection = Atspi.Text.get_selection(self.program.accessible("txtNote"), 0)
        self.assertEqual((selection.start_offset, selection.end_offset), (0, 1))
        self.assertEqual(len(self.leave_note_box()), 1)
