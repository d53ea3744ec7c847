# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""A sound server that answers but plays late: the PipeWire graph forced to
a large quantum, as power-saving set-ups, Bluetooth and some HDMI or USB
devices run it (the slow quanta of tests/support/sound_servers.ini, 85 and
171 ms a cycle). Every tone is
heard whole, one after the other, on the one stream the program opened at
its first tone: a late sink is no reason to drop the connection."""

import unittest

import scenario
import tones
from desktop import SERVERS, DesktopError, wait_for
from scenario import Scenario

QUANTA = tuple(int(frames) for frames in SERVERS.lines("pipewire", "slow-quanta"))
# The tone's end reaches the recording a few cycles after the window is
# free again.
SETTLE_S = 1.2
PRESETS = [("optNote0", "165", 165), ("optNote1", "220", 220), ("optNote2", "294", 294)]


def force_quantum(desktop, quantum):
    desktop.force_pipewire_quantum(quantum)
    seen = []

    def runs_at():
        seen.append(desktop.pipewire_quantum())
        return seen[-1] == quantum or (quantum == 0 and seen[-1] <= QUANTA[0] // 2)

    try:
        wait_for(runs_at, 20.0, "the graph to run at a quantum of %d" % quantum)
    except DesktopError as error:
        raise AssertionError("%s; it runs at %s" % (error, seen[-3:])) from None


class BehindTest(Scenario):
    def setUp(self):
        if scenario.desktop.sound_server != "pipewire":
            raise AssertionError("the quantum is PipeWire's: run this group with "
                                 "--sound-server pipewire")
        super().setUp()
        self.addCleanup(force_quantum, scenario.desktop, 0)

    def test_at_a_large_quantum_every_tone_is_whole_and_the_stream_stays(self):
        program = self.program
        # The stream opens at the graph's own quantum.
        start = program.mark()
        program.click("cmdBeep")
        self.assertTones(program.tones_since(start), [(440, 200)], "before the quantum changes")
        streams = program.streams()
        self.assertEqual(len(streams), 1, streams)
        first = (streams[0]["index"], streams[0]["client"])

        for quantum in QUANTA:
            with self.subTest(quantum=quantum):
                force_quantum(scenario.desktop, quantum)
                # One tone at a time: each heard to its end before the next.
                for preset, frequency, pitch in PRESETS:
                    start = program.mark(SETTLE_S)
                    program.click(preset)
                    program.wait_panel(txtFreq=frequency, preset=preset)
                    self.assertTones(program.tones_since(start, SETTLE_S), [(pitch, 200)],
                                     "%s at a quantum of %d" % (preset, quantum))
                # Two in quick succession: the window is free again while the
                # first still plays, and the second follows it. Tones that
                # follow each other without a gap are one run of sound, as
                # long as both: any overlap or loss would make it shorter.
                start = program.mark(SETTLE_S)
                program.click("optNote4")
                program.click("optNote5")
                program.wait_panel(txtFreq="659", preset="optNote5")
                heard = program.tones_since(start, SETTLE_S)
                runs = [round(tone.duration_ms / 200) for tone in heard]
                self.assertIn(runs, ([1, 1], [2]), tones.describe(heard))
                self.assertTones(heard, [(None, 200 * run) for run in runs],
                                 "two presets at a quantum of %d" % quantum)
                streams = program.streams()
                self.assertEqual([(s["index"], s["client"]) for s in streams], [first],
                                 "the stream and its client at a quantum of %d" % quantum)


if __name__ == "__main__":
    unittest.main()
