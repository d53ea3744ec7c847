# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The screen reader beside the real window while its loop sounds; run by
bench/answering.

On a private desktop of the end-to-end tests' harness (tests/e2e: Xvfb,
the accessibility bus, PulseAudio or PipeWire with a null sink, recorded),
the real Diapason:

1. Questions. A screen reader's ten kinds of question (program.py's
   screen_reader_questions: a name, a role, states, a text...) asked in
   bursts of ten every 20 ms for some seconds, with the loop off, then with
   it on (every question during a piece: the pieces join): each question's
   time to its answer.
2. A key listener on the bus that asks 30 questions of the window before it
   answers each key, as Orca does (tests/e2e/keylistener.py), started
   before the program:
   a. a Tab pressed with xdotool during the loop: time from the press to
      the next control's focused state, as AT-SPI reads it;
   b. a digit typed 300 ms into the loop's first piece: time from the key
      to the box's new text, and where that falls from the piece's end (as
      the recording times it);
   c. a key the listener consumes, typed during pieces and with the loop
      off: whether the box ever took it;
   d. the lines of the program's standard error where the toolkit's bridge
      gave up waiting for the listener (`keyEventError`), after which it
      hands the key on, consumed or not.

Prints the figures as Markdown; exits 1 when a goal is missed.
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from design import PIECE_MS  # noqa: E402
from desktop import SAMPLE_RATE, SOUND_SERVERS, Desktop, wait_for  # noqa: E402
from driver import TITLE  # noqa: E402
from keylistener import Listener  # noqa: E402
from program import Program  # noqa: E402
from gi.repository import Atspi  # noqa: E402  (the version program.py requires)

# The goals.
QUESTION_MEDIAN_MS = 1.0
QUESTION_SLOWEST_MS = 20.0
TAB_MS = 300.0
DIGIT_MS = 1000.0
# What the listener consumes; what the bridge writes when it gives up.
CONSUMED = "7"
GAVE_UP = "keyEventError"
# Where in the first of the loop's pieces the digit is typed.
DIGIT_AT_MS = 300
# The Tab order round the window (test_keyboard.py: the strings one stop).
TAB_RING = ["txtNote", "cmdNoteToFreq", "chkBemol", "txtFreq", "cmdFreqToNote", "cmdBeep",
            "chkboucle", "optNote0"]
POLL = 0.001


def ms(ns):
    return ns / 1e6


def quantile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def ask(program, seconds):
    """Each question's time in ms, in bursts of ten every 20 ms for `seconds`."""
    questions = program.screen_reader_questions()
    times = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        burst = time.monotonic()
        for _, question in questions:
            asked = time.monotonic_ns()
            question()
            times.append(ms(time.monotonic_ns() - asked))
        time.sleep(max(0.0, burst + 0.02 - time.monotonic()))
    return times


def loop_on(program):
    """The loop pushed in through its accessible action, the focus left where
    it is; returns the recording's position of its onset."""
    start = program.recording.position()
    program.activate("chkboucle")
    return program.wait_onsets(start, 1)


def loop_off(program):
    program.activate("chkboucle")
    program.wait_panel(chkboucle=False)
    recording = program.recording
    released = recording.position()
    wait_for(lambda: recording.silence_after(released, SAMPLE_RATE // 5), 10, "the loop to stop")


def questions_phase(args, desktop):
    program = Program(desktop, args.diapason)
    try:
        idle = ask(program, args.seconds)
        loop_on(program)
        during = ask(program, args.seconds)
        if not program.checked("chkboucle"):
            raise RuntimeError("the loop stopped while asked")
        loop_off(program)
    finally:
        program.close()
    return idle, during


def focused(program, name):
    return Atspi.StateType.FOCUSED in program.states(name)


def tabs_during_the_loop(args, program):
    """(pressed, focused) for each Tab pressed during the pieces, in ns."""
    program.click("txtNote")
    program.wait_focused("txtNote")
    loop_on(program)
    found = []
    at = 0
    for _ in range(args.tabs):
        following = TAB_RING[(at + 1) % len(TAB_RING)]
        pressed = time.monotonic_ns()
        program.xdotool("key", "Tab")
        wait_for(lambda: focused(program, following), 10, "the focus on " + following, POLL)
        found.append((pressed, time.monotonic_ns()))
        at += 1
        # Spread over the pieces: a press at every phase of them.
        time.sleep(0.137)
    if not program.checked("chkboucle"):
        raise RuntimeError("the loop stopped during the Tabs")
    loop_off(program)
    return found


def digits_in_a_piece(args, program):
    """(ms from the key to the box's new text, ms from the piece's end to
    that text) for a digit typed DIGIT_AT_MS into the loop's first piece."""
    program.click("txtFreq")
    program.xdotool("key", "End")
    found = []
    for round_ in range(args.digits):
        key, text = ("0", "4400") if round_ % 2 == 0 else ("BackSpace", "440")
        onset = loop_on(program)
        recording = program.recording
        recording.wait_until(onset + SAMPLE_RATE * DIGIT_AT_MS // 1000)
        pressed = time.monotonic_ns()
        program.xdotool("key", key)
        wait_for(lambda: program.text("txtFreq") == text, 10, "the box's " + text, POLL)
        taken = time.monotonic_ns()
        piece_end = recording.time_of(onset + SAMPLE_RATE * PIECE_MS // 1000)
        found.append((ms(taken - pressed), ms(taken - piece_end)))
        loop_off(program)
    return found


def consumed_keys(args, program):
    """How many of the consumed keys the box took: (during pieces, typed),
    (with the loop off, typed)."""
    program.click("txtFreq")
    program.xdotool("key", "End")
    results = []
    for looping in (True, False):
        before = program.text("txtFreq")
        if looping:
            loop_on(program)
        seen = set()
        for _ in range(args.consumed):
            program.xdotool("key", CONSUMED)
            end = time.monotonic() + 0.4
            while time.monotonic() < end:
                seen.add(program.text("txtFreq"))
        if looping:
            loop_off(program)
        seen.add(program.text("txtFreq"))
        results.append((len(seen - {before}), args.consumed))
    return results


def listener_phase(args, desktop):
    listener = Listener(desktop, TITLE, questions=args.questions, consume=[CONSUMED])
    try:
        program = Program(desktop, args.diapason)
        try:
            tabs = tabs_during_the_loop(args, program)
            digits = digits_in_a_piece(args, program)
            consumed = consumed_keys(args, program)
            gave_up = [line for line in program.log().splitlines() if GAVE_UP in line]
            answers = listener.answered()
        finally:
            program.close()
    finally:
        listener.stop()
    return tabs, digits, consumed, gave_up, answers


def report(args, idle, during, tabs, digits, consumed, gave_up, answers):
    goals = []
    print()
    print("Questions of a screen reader, %d s in bursts of ten every 20 ms (%s):"
          % (args.seconds, args.sound_server))
    print()
    print("| when | questions | median | 99th percentile | slowest | goal | met |")
    print("|---|---|---|---|---|---|---|")
    for what, times in (("loop off", idle), ("during pieces", during)):
        met = (statistics.median(times) <= QUESTION_MEDIAN_MS and
               max(times) <= QUESTION_SLOWEST_MS)
        goals.append(met)
        print("| %s | %d | %.2f ms | %.2f ms | %.1f ms | median ≤ %g ms, slowest ≤ %g ms | %s |" % (
            what, len(times), statistics.median(times), quantile(times, 0.99), max(times),
            QUESTION_MEDIAN_MS, QUESTION_SLOWEST_MS, "yes" if met else "**no**"))
    held = [ms(line["answered"] - line["called"]) for line in answers]
    print()
    print("With a key listener that asks %d questions before it answers each key "
          "(%d keys answered, each held %.1f ms median, %.1f ms at most):"
          % (args.questions, len(answers), statistics.median(held), max(held)))
    print()
    print("| figure | median | slowest | goal | met |")
    print("|---|---|---|---|---|")
    # From the registry's call to the listener for each Tab's press: what
    # xdotool's start and the X server's delivery leave out.
    calls = [line["called"] for line in answers if line["key"] == "Tab" and line["kind"] == "press"]
    from_call = [ms(seen - called) for (_, seen), called in zip(tabs, calls)]
    tabs = [ms(seen - pressed) for pressed, seen in tabs]
    met = max(tabs) <= TAB_MS
    goals.append(met)
    print("| a. Tab during the loop to the next control focused (%d) | %.1f ms | %.1f ms "
          "| ≤ %g ms | %s |" % (len(tabs), statistics.median(tabs), max(tabs), TAB_MS,
                                "yes" if met else "**no**"))
    print("| a. the same, from the listener's call for the press | %.1f ms | %.1f ms | | |" % (
        statistics.median(from_call), max(from_call)))
    to_text = [d[0] for d in digits]
    after_end = [d[1] for d in digits]
    met = max(to_text) <= DIGIT_MS and max(after_end) < PIECE_MS and min(after_end) > -PIECE_MS / 4
    goals.append(met)
    print("| b. digit %d ms into a piece to the box's new text (%d) | %.1f ms | %.1f ms "
          "| at the piece's end, ≤ %g ms | %s |" % (
              DIGIT_AT_MS, len(digits), statistics.median(to_text), max(to_text), DIGIT_MS,
              "yes" if met else "**no**"))
    print("| b. the same, from the piece's end as recorded | %+.1f ms | %+.1f ms | | |" % (
        statistics.median(after_end), max(after_end, key=abs)))
    (reached_loop, typed_loop), (reached_idle, typed_idle) = consumed
    met = reached_loop == 0 and reached_idle == 0
    goals.append(met)
    print("| c. consumed keys that reached the box | %d of %d during pieces | %d of %d loop off "
          "| none | %s |" % (reached_loop, typed_loop, reached_idle, typed_idle,
                             "yes" if met else "**no**"))
    met = not gave_up
    goals.append(met)
    print("| d. `%s` on standard error | %d lines | | none | %s |" % (
        GAVE_UP, len(gave_up), "yes" if met else "**no**"))
    print()
    if args.details:
        print("Tabs, ms: " + " ".join("%.1f" % t for t in tabs))
        print("Digits, ms to the text / from the piece's end: " +
              " ".join("%.1f/%+.1f" % d for d in digits))
        for line in gave_up[:5]:
            print("stderr: " + line)
        print()
    return all(goals)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--diapason", required=True, help="the program")
    parser.add_argument("--sound-server", choices=SOUND_SERVERS, default="pulseaudio")
    parser.add_argument("--seconds", type=int, default=5,
                        help="how long the questions are asked, loop off and on")
    parser.add_argument("--tabs", type=int, default=20, help="Tabs pressed during the loop")
    parser.add_argument("--digits", type=int, default=8, help="digits typed into a piece")
    parser.add_argument("--consumed", type=int, default=10,
                        help="consumed keys typed during pieces, and as many loop off")
    parser.add_argument("--questions", type=int, default=30,
                        help="what the listener asks before each answer")
    parser.add_argument("--details", action="store_true", help="every figure too")
    args = parser.parse_args()
    desktop = Desktop(sound_server=args.sound_server)
    desktop.start()
    try:
        idle, during = questions_phase(args, desktop)
        results = listener_phase(args, desktop)
    finally:
        desktop.stop()
    return 0 if report(args, idle, during, *results) else 1


if __name__ == "__main__":
    sys.exit(main())
