# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The screen reader's questions of the Win32 window under Wine, with the
loop off and during its pieces: bench/answering's first table, taken on the
Windows tests' desktop (tests/e2e/winprogram.py: Xvfb, openbox, PulseAudio
with a null sink, recorded, a prefix of its own made from the tests' wine
fixture).

    scripts/windows && ctest --preset windows -R windows.wine.setup
    /usr/bin/python3 bench/wine_answering.py [--rounds N] [--seconds S]

Each round starts the window afresh and asks the probe's ten questions
(WindowsProgram.SCREEN_READER_QUESTIONS: four through Wine's accessible
objects, six as messages) in bursts of ten every 20 ms for some seconds,
loop off, then with the loop on, every question during a piece (the pieces
join). Each question is timed twice: from this script, through the probe's
pipe, as bench/answering times its questions through the accessibility bus;
and inside the probe, from its call to the answer, which leaves the pipe
out. A line the probe answers without asking the window, once a burst,
times the pipe alone.

Prints the figures as Markdown; exits 1 when a goal is missed.
"""

import argparse
import collections
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
WINDOWS = os.path.join(ROOT, "build", "windows")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
# The window's design, where the clicks land (tests/e2e/design.py), as the
# Windows build writes it; read as the harness is imported.
os.environ.setdefault("DIAPASON_DESIGN_JSON", os.path.join(WINDOWS, "window-design.json"))

from answering import (PIECE_MS, QUESTION_MEDIAN_MS, QUESTION_SLOWEST_MS, loop_off,  # noqa: E402
                       loop_on, ms, quantile)
from desktop import Desktop  # noqa: E402
from driver import TITLE  # noqa: E402
from winprogram import WindowsProgram, WineSession  # noqa: E402

# Answered by the probe itself: the window it reads stays the same.
PIPE_ALONE = "choose " + TITLE
PIPE = "the probe's pipe alone"
# The questions --details lists one by one.
SLOW_MS = 10.0


def ask(program, seconds):
    """{what: [(ms through the pipe, ms inside the probe, when asked in ns)]}
    for `seconds` of bursts of ten questions every 20 ms, and the pipe alone
    once a burst."""
    found = collections.defaultdict(list)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        burst = time.monotonic()
        for what, line in program.SCREEN_READER_QUESTIONS:
            asked = time.monotonic_ns()
            reply = program.ask(line)
            took = ms(time.monotonic_ns() - asked)
            if not reply.get("answered"):
                raise RuntimeError("%s: no answer (%s)" % (what, reply))
            found[what].append((took, reply["ms"], asked))
        asked = time.monotonic_ns()
        program.ask(PIPE_ALONE)
        found[PIPE].append((ms(time.monotonic_ns() - asked), 0.0, asked))
        time.sleep(max(0.0, burst + 0.02 - time.monotonic()))
    return found


def a_round(args, session):
    program = WindowsProgram(session, args.program, args.probe)
    try:
        idle = ask(program, args.seconds)
        onset = program.recording.time_of(loop_on(program))
        during = ask(program, args.seconds)
        if not program.checked("chkboucle"):
            raise RuntimeError("the loop stopped while asked")
        loop_off(program)
    finally:
        program.close()
    return idle, during, onset


def questions(found):
    """Every question's times but the pipe's alone."""
    return [t for what, times in found.items() if what != PIPE for t in times]


def figures(times):
    return "%.2f ms | %.2f ms | %.1f ms" % (
        statistics.median(times), quantile(times, 0.99), max(times))


def report(args, rounds):
    pooled = []
    for when in (0, 1):
        found = collections.defaultdict(list)
        for round_ in rounds:
            for what, times in round_[when].items():
                found[what].extend(times)
        pooled.append(found)
    goals = []
    print()
    print("Questions of a screen reader to the Win32 window under Wine, %d rounds of %d s "
          "in bursts of ten every 20 ms (PulseAudio):" % (args.rounds, args.seconds))
    print()
    print("| when | questions | median | 99th percentile | slowest | inside the probe: "
          "median / slowest | goal | met |")
    print("|---|---|---|---|---|---|---|---|")
    for when, found in zip(("loop off", "during pieces"), pooled):
        times = questions(found)
        through = [t[0] for t in times]
        inside = [t[1] for t in times]
        met = (statistics.median(through) <= QUESTION_MEDIAN_MS and
               max(through) <= QUESTION_SLOWEST_MS)
        goals.append(met)
        print("| %s | %d | %s | %.2f / %.1f ms | median ≤ %g ms, slowest ≤ %g ms | %s |" % (
            when, len(through), figures(through), statistics.median(inside), max(inside),
            QUESTION_MEDIAN_MS, QUESTION_SLOWEST_MS, "yes" if met else "**no**"))
    for when, found in zip(("loop off", "during pieces"), pooled):
        through = [t[0] for t in found[PIPE]]
        print("| %s, %s | %d | %s | | | |" % (PIPE, when, len(through), figures(through)))
    print()
    print("Each question, through the pipe (inside the probe), median / slowest:")
    print()
    print("| question | loop off | during pieces |")
    print("|---|---|---|")
    for what, _ in WindowsProgram.SCREEN_READER_QUESTIONS:
        cells = []
        for found in pooled:
            through = [t[0] for t in found[what]]
            inside = [t[1] for t in found[what]]
            cells.append("%.2f / %.1f ms (%.2f / %.1f)" % (
                statistics.median(through), max(through), statistics.median(inside),
                max(inside)))
        print("| %s | %s |" % (what, " | ".join(cells)))
    print()
    if args.details:
        print("Each round, through the pipe, median / slowest; the questions slower than "
              "%g ms, and during pieces how far into its piece each was asked:" % SLOW_MS)
        print()
        for number, (idle, during, onset) in enumerate(rounds, 1):
            print("- round %d: %s" % (number, "; ".join(
                "%s %.2f / %.1f ms" % (when, statistics.median([t[0] for t in questions(found)]),
                                       max(t[0] for t in questions(found)))
                for when, found in (("loop off", idle), ("during pieces", during)))))
            for when, found in (("loop off", idle), ("during pieces", during)):
                for what, times in found.items():
                    for took, _, asked in times:
                        if took > SLOW_MS:
                            into = (" %.0f ms into a piece" % (ms(asked - onset) % PIECE_MS)
                                    if found is during else "")
                            print("  - %s, %s: %.1f ms%s" % (when, what, took, into))
        print()
    return all(goals)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--wine-dir", default=os.path.join(WINDOWS, "wine"),
                        help="the wine fixture's directory")
    parser.add_argument("--program", default=os.path.join(WINDOWS, "diapason.exe"))
    parser.add_argument("--probe",
                        default=os.path.join(WINDOWS, "tests", "win32", "diapason_probe.exe"))
    parser.add_argument("--rounds", type=int, default=3, help="the window started afresh")
    parser.add_argument("--seconds", type=int, default=5,
                        help="how long the questions are asked, loop off and on, a round")
    parser.add_argument("--details", action="store_true", help="each round's figures too")
    args = parser.parse_args()
    for path in (args.program, args.probe):
        if not os.path.isfile(path):
            sys.stderr.write("no program at %s: run scripts/windows\n" % path)
            return 2
    if not os.path.isdir(os.path.join(args.wine_dir, "prefix")):
        sys.stderr.write("no prefix in %s: run ctest --preset windows -R windows.wine.setup\n"
                         % args.wine_dir)
        return 2
    args.program = os.path.abspath(args.program)
    args.probe = os.path.abspath(args.probe)
    # No screen reader on the AT-SPI bus under Wine: the probe is the one.
    desktop = Desktop(accessibility=False)
    try:
        desktop.start()
        session = WineSession(desktop, args.wine_dir)
        session.start()
        rounds = [a_round(args, session) for _ in range(args.rounds)]
    finally:
        desktop.stop()
    return 0 if report(args, rounds) else 1


if __name__ == "__main__":
    sys.exit(main())
