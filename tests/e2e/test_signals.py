# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The ends that come from outside the window: SIGTERM (a session or a
service manager), SIGHUP (a logout), SIGINT (Ctrl+C in the terminal that
started it), the window's X window destroyed by another client (`xdotool
windowclose`) and the program's X connection killed (`xdotool windowkill`,
as when the X server goes). Each ends the program as a close does: what
sounds is not cut, the loop fades out, and the program leaves nothing
behind; a signal's end is that signal's, as its sender expects, and a lost
X connection's the program's "no display", 4 (not the toolkit's 1, which
the program gives a refused note)."""

import os
import signal

from desktop import SAMPLE_RATE, wait_for
from driver import MESSAGE_TITLE, TITLE
import tones
from scenario import LOOP_LONGER_MS, PIECE_MS, TONE_MS, Scenario

# When the end comes, after the sound's onset: within the loop's first
# piece, or within the single tone.
LOOP_END_MS = 250
TONE_END_MS = 50
# How long the program may take to end: the piece under way, its fade-out,
# the tear-down; a sanity deadline only.
EXIT_DEADLINE_S = 2.0
# A recording long enough to hold the loop's last piece and its fade-out.
LOOP_HEARD_S = PIECE_MS / 1000 + 1.5


class SignalsTest(Scenario):
    starts_program = False

    def end(self, program, how):
        """Ends the program from outside: a signal's number, or what xdotool
        does to its window ("windowclose", "windowkill")."""
        if how in ("windowclose", "windowkill"):
            program.xdotool(how, program.window)
        else:
            os.kill(program.child.pid, how)

    def start_for(self, how):
        """The program, started for the end `how` will bring."""
        if how != "windowkill" or "ASAN_OPTIONS" not in os.environ:
            return self.start()
        # The toolkit's own exit leaves whatever it holds (its fonts'
        # caches) to the system, as any exit does: a sanitizer build's leak
        # check would find the toolkit's, not ours.
        before = os.environ["ASAN_OPTIONS"]
        os.environ["ASAN_OPTIONS"] = before + ":detect_leaks=0"
        try:
            return self.start()
        finally:
            os.environ["ASAN_OPTIONS"] = before

    def assertEnded(self, program, expected, what):
        """The program ended within the deadline with `expected` (Popen's
        figure: the negated signal for a death by it), and nothing of its
        process group is left."""
        status = program.wait_exit(EXIT_DEADLINE_S)
        self.assertEqual(status, expected, "%s: %s" % (what, program.log()))
        with self.assertRaises(ProcessLookupError, msg="%s: a process left behind" % what):
            os.killpg(program.child.pid, 0)
        self.assertNotIn("XCB error", program.log(), what)

    def test_an_end_from_outside_ends_what_sounds_as_a_close_does(self):
        table = [
            # tag, how the end comes, what sounds, the exit status
            ("SIGTERM during the loop", signal.SIGTERM, "loop", -signal.SIGTERM),
            ("SIGHUP during the loop", signal.SIGHUP, "loop", -signal.SIGHUP),
            ("SIGINT during the loop", signal.SIGINT, "loop", -signal.SIGINT),
            ("SIGTERM during a tone", signal.SIGTERM, "tone", -signal.SIGTERM),
            ("SIGHUP during a tone", signal.SIGHUP, "tone", -signal.SIGHUP),
            ("SIGINT during a tone", signal.SIGINT, "tone", -signal.SIGINT),
            ("SIGTERM with the message box open", signal.SIGTERM, "box", -signal.SIGTERM),
            ("window destroyed during the loop", "windowclose", "loop", 0),
            ("window destroyed during a tone", "windowclose", "tone", 0),
            ("X connection killed during the loop", "windowkill", "loop", 4),
            # Before any tone, and inside the message box's own loop.
            ("X connection killed with the message box open", "windowkill", "box", 4),
        ]
        for tag, how, sounding, expected in table:
            with self.subTest(tag):
                program = self.start_for(how)
                if sounding == "loop":
                    start, onset = program.start_loop()
                    program.recording.wait_until(onset + SAMPLE_RATE * LOOP_END_MS // 1000)
                elif sounding == "tone":
                    start = program.mark()
                    program.click("cmdBeep")
                    onset = program.wait_onsets(start, 1)
                    program.recording.wait_until(onset + SAMPLE_RATE * TONE_END_MS // 1000)
                else:
                    program.select_all_in("txtFreq")
                    program.type("a")
                    wait_for(lambda: program.windows(MESSAGE_TITLE), program.TIMEOUT,
                             "the message box")
                    start = program.recording.position()
                self.end(program, how)
                self.assertEnded(program, expected, tag)
                self.assertEqual(program.windows(TITLE), [], tag)

                end = start + int(LOOP_HEARD_S * SAMPLE_RATE)
                program.recording.wait_until(end)
                samples = program.recording.samples(start, end)
                heard = tones.find_tones(samples, SAMPLE_RATE)
                if sounding == "loop":
                    # The piece under way was not cut short, none followed,
                    # and the loop faded out.
                    self.assertTones(heard, [(440, PIECE_MS)], tag, longer_ms=LOOP_LONGER_MS)
                    self.assertFadesOut(samples, heard[0], tag)
                elif sounding == "tone":
                    self.assertTones(heard, [(440, TONE_MS)], tag)
                    self.assertFadesOut(samples, heard[0], tag)
                else:
                    self.assertSilent(heard, tag)
