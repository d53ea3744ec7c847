# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The sound server fails under the window: absent at start, killed or frozen
during a loop, started again. The window keeps answering, no piece holds it
longer than its length and the overrun, and once a server answers again the
next tone is heard."""

import sys
import time
import unittest

import scenario
import sound_faults
import tones
from desktop import SAMPLE_RATE, DesktopError, wait_for
from program import TIMEOUT
from scenario import PIECE_MS, TONE_MS, Scenario
from sound_faults import OVERRUN_MS, ROUND_TRIP_MS

# Long enough for a few pieces and the questions asked during them.
PROBE_S = 3.5
LONGEST_WAIT_MS = PIECE_MS + OVERRUN_MS + ROUND_TRIP_MS


class FaultScenario(Scenario):
    def setUp(self):
        # Whatever a scenario did to the server, the next finds it running.
        self.addCleanup(sound_faults.ensure_running, scenario.desktop)
        self.before_the_program()
        super().setUp()

    def before_the_program(self):
        pass

    def wait_shows(self, **expected):
        """As wait_panel, asking only for the values given."""
        program = self.program
        seen = {}

        def shows():
            for name in expected:
                seen[name] = (program.checked(name) if name.startswith("chk")
                              else program.text(name))
            return seen == expected

        try:
            wait_for(shows, TIMEOUT, "the window to show %r" % expected)
        except DesktopError as error:
            raise AssertionError("%s; it shows %r" % (error, seen)) from None

    def assertAnswers(self, what):
        longest = sound_faults.longest_wait_for_answers(self.program, PROBE_S)
        sys.stderr.write("%s: the longest wait for an answer was %.0f ms\n" % (what, longest))
        self.assertLess(longest, LONGEST_WAIT_MS,
                        "%s: the window kept a question waiting %.0f ms" % (what, longest))

    def restart_server(self):
        self.program.recording = sound_faults.start(scenario.desktop)

    def assertLoopHeardAt(self, frequency):
        """Once a server answers again, the loop is heard whole at the new pitch."""
        program = self.program
        start = program.recording.position()

        # A frozen server, once thawed, may first play out what it still held
        # for the stream the window has given up on: a remnant of the loop
        # at its old pitch, cut off where the server let the stream go.
        def at_the_new_pitch(found):
            return [tone for tone in found if tone.frequency is not None and
                    abs(tone.frequency - frequency) < 1.0 and tone.duration_ms > 100]

        def loop_onset():
            found = tones.find_tones(program.recording.samples(start), SAMPLE_RATE)
            ours = at_the_new_pitch(found)
            return start + ours[0].start if ours else None

        onset = wait_for(loop_onset, TIMEOUT, "the loop at %d Hz" % frequency)
        program.recording.wait_until(onset + SAMPLE_RATE * 3 // 2)
        program.click("chkboucle")
        self.wait_shows(chkboucle=False)
        samples = program.recording.samples(start, program.mark())
        heard = tones.find_tones(samples, SAMPLE_RATE)
        # A new server's recording starts once the server does, and the
        # window may be playing to it by then: the loop's start may lie
        # before the recording's. Its end may not.
        edge = int(tones.MIN_GAP_MS * SAMPLE_RATE / 1000)
        ends = [tone for tone in at_the_new_pitch(heard) if tone.end < len(samples) - edge]
        self.assertEqual(len(ends), 1,
                         "not one loop heard after the server came back: %s" % heard)
        loop = ends[0]
        # One tone through its pieces, the one under way at the release the last.
        if loop.start > edge:
            self.assertGreaterEqual(loop.duration_ms, 2 * PIECE_MS - 1.5, str(loop))
        self.assertLess(loop.duration_ms, 3 * PIECE_MS, str(loop))


class NoServerTest(FaultScenario):
    def before_the_program(self):
        sound_faults.kill(scenario.desktop)

    def test_without_a_server_all_works_in_silence_and_a_server_that_appears_is_heard(self):
        program = self.program
        program.select_all_in("txtNote")
        program.type("A5")
        program.wait_panel(txtNote="A5", txtFreq="880", labelFreq="Note : la 5")
        program.click("optNote1")
        program.wait_panel(txtFreq="220", txtNote="A3", labelNote="(220 Hz)", preset="optNote1")
        program.click("cmdBeep")
        program.click("chkboucle")
        self.wait_shows(chkboucle=True)
        self.assertAnswers("silent loop")
        program.click("chkboucle")
        self.wait_shows(chkboucle=False)
        # Sound is never the reason for a message.
        self.assertEqual(program.dialogs(), [])
        self.assertTrue(program.child.running())

        self.restart_server()
        start = program.mark()
        program.click("cmdBeep")
        self.assertTones(program.tones_since(start), [(220, 200)], "the first tone with a server")


class ServerFailsDuringALoopTest(FaultScenario):
    def start_loop(self):
        program = self.program
        program.click("optNote0")
        program.wait_panel(txtFreq="165", txtNote="E3")
        start = program.mark()
        program.click("chkboucle")
        # In the middle of the second piece.
        onset = program.wait_onsets(start, 1)
        program.recording.wait_until(onset + SAMPLE_RATE * 11 // 10)

    def test_killed_the_window_keeps_answering_and_the_next_server_is_heard(self):
        program = self.program
        self.start_loop()
        sound_faults.kill(scenario.desktop)
        self.assertAnswers("server killed")
        program.click("optNote3")
        self.wait_shows(txtFreq="392", txtNote="G4")
        self.assertEqual(program.dialogs(), [])

        self.restart_server()
        self.assertLoopHeardAt(392)

    def test_frozen_the_window_keeps_answering_and_is_heard_once_it_thaws(self):
        program = self.program
        self.start_loop()
        self.addCleanup(sound_faults.thaw, scenario.desktop)
        sound_faults.freeze(scenario.desktop)
        self.assertAnswers("server frozen")
        program.click("optNote2")
        self.wait_shows(txtFreq="294", txtNote="D4")
        self.assertEqual(program.dialogs(), [])
        # The string's own tone falls in the freeze: the window shows its
        # result as the tone begins, and a server back by then would play it
        # as a tone before the loop.
        time.sleep(2 * TONE_MS / 1000)

        sound_faults.thaw(scenario.desktop)
        self.assertLoopHeardAt(294)


if __name__ == "__main__":
    unittest.main()
