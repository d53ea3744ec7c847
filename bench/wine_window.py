# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The Windows window's figures under Wine, on the Windows tests' desktop
(tests/e2e/winprogram.py: Xvfb, openbox, PulseAudio recorded, a prefix of
its own made from the tests' wine fixture).

    /usr/bin/python3 bench/wine_window.py --wine-dir build/windows/wine \\
        --program build/windows/diapason.exe \\
        --probe build/windows/tests/win32/diapason_probe.exe [--rounds N]

- start-up: the exec of wine to the window on the display (xdotool finds
  it by its title) and to its first answer to the probe;
- key to sound: a digit typed into the frequency box (from the call of
  xdotool) to the arrival of the recording's read that holds the tone's
  first sample, an upper bound of when the server mixed it;
- loop: at 880 Hz for five pieces, from the click on the toggle to the
  arrival of its first sample; what is heard, one tone as long as the pieces
  when they join, a tone each with the gaps between them when they do not;
  and through the joins, the lowest 1 ms level of the tone's and the largest
  phase jump, as bench/run takes them on Linux (measure.py).
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from winprogram import WineSession, WindowsProgram  # noqa: E402
from desktop import SAMPLE_RATE, Desktop, wait_for  # noqa: E402
import tones  # noqa: E402
from measure import join_figures  # noqa: E402


def start_up(session, args):
    begun = time.monotonic()
    child = session.desktop.launch("diapason", session.command(args.program))

    def mapped():
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                 "^Calcul de fréquence$"], env=session.desktop.environment(),
                                capture_output=True)
        return result.stdout.strip()

    wait_for(mapped, 30, "the window")
    elapsed = time.monotonic() - begun
    session.desktop.forget(child)
    return elapsed * 1000


def key_to_sound(program, digits):
    figures = []
    for digit in digits:
        program.select_all_in("txtFreq")
        program.type("4")
        start = program.mark()
        stamp = time.monotonic_ns()
        program.key(digit)
        onset = program.wait_onsets(start, 1)
        program.mark()
        figures.append((program.recording.arrival_of(onset) - stamp) / 1e6)
    return figures


def loop(program, pieces):
    """(the click to the first sample's arrival in ms, the tones heard, the
    lowest level through the joins, the largest phase jump there)"""
    # Above 200 Hz, where 1 ms holds enough of a cycle to fit its level and
    # phase. Each digit typed converts, and sounds: heard before the mark.
    program.select_all_in("txtFreq")
    program.type("880")
    start = program.mark()
    stamp = time.monotonic_ns()
    program.click("chkboucle")
    onset = program.wait_onsets(start, 1)
    began = (program.recording.arrival_of(onset) - stamp) / 1e6
    # Released halfway through the last piece: the loop stops after it.
    program.recording.wait_until(onset + pieces * SAMPLE_RATE - SAMPLE_RATE // 2)
    program.click("chkboucle")
    program.wait_panel(chkboucle=False)
    samples = program.recording.samples(start, program.mark(1.5))
    level, jump = join_figures(samples)
    return began, tones.find_tones(samples, SAMPLE_RATE), level, jump


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-dir", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--loops", type=int, default=3)
    parser.add_argument("--pieces", type=int, default=5)
    args = parser.parse_args()
    desktop = Desktop(accessibility=False)
    try:
        desktop.start()
        session = WineSession(desktop, args.wine_dir)
        session.start()
        starts = [start_up(session, args) for _ in range(args.rounds)]
        program = WindowsProgram(session, args.program, args.probe)
        keys = key_to_sound(program, "0123456789"[:max(args.rounds * 2, 2)])
        loops = [loop(program, args.pieces) for _ in range(args.loops)]
        program.close()
    finally:
        desktop.stop()
    print("start-up, exec to window on the display: median %.0f ms (%.0f to %.0f)" % (
        statistics.median(starts), min(starts), max(starts)))
    print("key to sound, to the first sample's arrival: median %.1f ms (%.1f to %.1f)" % (
        statistics.median(keys), min(keys), max(keys)))
    loop_starts = [began for began, _, _, _ in loops]
    print("loop start, click to the first sample's arrival: median %.1f ms (%.1f to %.1f)" % (
        statistics.median(loop_starts), min(loop_starts), max(loop_starts)))
    for _, heard, level, jump in loops:
        gaps = [b.start_ms - a.end_ms for a, b in zip(heard, heard[1:])]
        print("loop of %d pieces: heard %s%s; through the joins, lowest level %s of the "
              "tone's, largest phase jump %s" % (
                  args.pieces, tones.describe(heard),
                  "" if not gaps else ", gaps %s ms" % ", ".join("%.1f" % gap for gap in gaps),
                  "-" if level is None else "%.2f" % level,
                  "-" if jump is None else "%.2f rad" % jump))
    return 0


if __name__ == "__main__":
    sys.exit(main())
