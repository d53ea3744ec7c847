# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The idle window: processor time and wakeups a second, run by measure.py.

Four programs at a time, each alone on its own Xvfb, active, its caret
blinking in the first box as a user leaves it: Diapason with its loop off,
Diapason with its loop on (one-second pieces into the null sink), and the
bare Qt window with the 10 ms timer the window once ran all the time and
without it. A wakeup is a voluntary context switch: the thread went to sleep
and something woke it. They are counted over all the threads of the process
(/proc/PID/task/TID/status) and, apart, for the main thread, the one the
timer wakes.

A timer that sleeps must still start the loop at once: the time from the
key that pushes the toggle in (the release of Space, with the focus on it)
to the first sample of the first piece, as measure.py times a key to its
tone.
"""

import os

import programs
from programs import NS, median, ms, sleep_until

import design  # noqa: E402  (tests/e2e, on the path measure sets)

PROGRAMS = (
    ("off", "Diapason, loop off"),
    ("on", "Diapason, loop on"),
    ("timer", "bare Qt, 10 ms timer"),
    ("bare", "bare Qt, no timer"),
)
WAKEUP_GOAL = 10.0  # a second, loop off
CPU_GOAL = 1.5  # times the bare window without timer, loop off

# Where the clicks on the loop toggle and the note box land: the middle of
# each one's place in the design.
CHKBOUCLE = design.centre("chkboucle")
TXTNOTE = design.centre("txtNote")


def add_arguments(parser):
    parser.add_argument("--idle-runs", type=int, default=3,
                        help="rounds of the idle figures (four programs at a time)")
    parser.add_argument("--idle-seconds", type=int, default=10)
    parser.add_argument("--toggle-runs", type=int, default=3,
                        help="runs of the window that time the loop's start")
    parser.add_argument("--toggles", type=int, default=5,
                        help="loop starts timed in each of those runs")


def wakeups(pid):
    """Voluntary context switches: (all threads, the main thread)."""
    total = main = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as status:
                for line in status:
                    if line.startswith("voluntary_ctxt_switches:"):
                        count = int(line.split()[1])
                        total += count
                        if int(task) == pid:
                            main = count
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended meanwhile
    return total, main


def argv(args, key):
    if key in ("off", "on"):
        return [args.diapason]
    return [args.baseline] + (["--no-timer"] if key == "bare" else [])


def measure_idle(args, desktop, processes, log):
    """{key: [(cpu ms, all wakeups a second, main-thread wakeups a second)]}."""
    results = {key: [] for key, _ in PROGRAMS}
    displays = {key: desktop.start_x() for key, _ in PROGRAMS}
    for display in displays.values():
        programs.park_pointer(programs.client_env(desktop, display))
    for _ in range(args.idle_runs):
        running = {}
        for key, _ in PROGRAMS:
            env = programs.client_env(desktop, displays[key])
            program = programs.Program(processes, args.xwatch, argv(args, key), env, log)
            programs.activate(env, program)
            running[key] = program
        try:
            # The loop on, then the focus back in the note box: the window
            # takes the second click once the first piece has ended.
            env = programs.client_env(desktop, displays["on"])
            for place in (CHKBOUCLE, TXTNOTE):
                programs.xdotool(env, "mousemove", "--window", running["on"].window,
                                 place[0], place[1], "click", "1")
            programs.park_pointer(env)
            # From two seconds after the last window shows: start-up's work
            # and the clicks are done.
            begin = max(p.painted_ns for p in running.values()) + 2 * NS
            sleep_until(begin)
            first = {k: (p.cpu_ns()[1], wakeups(p.pid)) for k, p in running.items()}
            sleep_until(begin + args.idle_seconds * NS)
            last = {k: (p.cpu_ns()[1], wakeups(p.pid)) for k, p in running.items()}
        finally:
            for program in running.values():
                program.stop()
        for key in running:
            (cpu0, (all0, main0)), (cpu1, (all1, main1)) = first[key], last[key]
            results[key].append((ms(cpu1 - cpu0), (all1 - all0) / args.idle_seconds,
                                 (main1 - main0) / args.idle_seconds))
    return results


def toggle_to_piece(args, desktop, processes, display, log):
    """Milliseconds from the Space's release that pushes the toggle in to the first
    sample recorded, with the timer asleep before each press. On the
    desktop's sound server, started by the caller."""
    env = programs.client_env(desktop, display)
    recording = desktop.recording
    found = []
    for _ in range(args.toggle_runs):
        programs.park_pointer(env)
        program = programs.Program(processes, args.xwatch, [args.diapason], env, log)
        keys = programs.Keys(processes, args.xwatch, program.window, env, log)
        try:
            programs.activate(env, program)
            # A first tone opens the sound stream, as in use; then the
            # focus goes from the note box to the toggle.
            pressed = keys.press("ctrl+a", "shift+a", "5")
            programs.tone_after(recording, pressed, "the tone of A5")
            keys.press(*["Tab"] * 6)
            for _ in range(args.toggles):
                # A button takes Space on its release, some 6 ms after the
                # press with xdotool: the toggle is pushed in then.
                released = keys.release_after(keys.press("space"))
                start = recording.sample_at(released) - programs.RATE // 100
                first = programs.wait_for(lambda: recording.first_sound(start), 5,
                                          "the first piece", programs.POLL)
                found.append(ms(recording.arrival_of(first) - released))
                keys.press("space")
                # The piece ends, the next tick finds the toggle out.
                programs.wait_for(lambda: recording.silence_after(first, programs.RATE // 5),
                                  5, "the loop to stop")
        finally:
            keys.stop()
            program.stop()
    return found


def report(args, results, toggles):
    """Prints the table (Markdown); True when the goals are met."""
    cpu = {k: [r[0] for r in v] for k, v in results.items()}
    wake = {k: [r[1] for r in v] for k, v in results.items()}
    # Side by side in each round: the median of the rounds' own ratios.
    ratio = median([a / b for a, b in zip(cpu["off"], cpu["bare"]) if b > 0])
    cpu_ok = ratio <= CPU_GOAL
    wake_ok = median(wake["off"]) <= WAKEUP_GOAL
    print()
    print("Idle, each window alone and focused, %d s, medians of %d rounds:"
          % (args.idle_seconds, len(cpu["off"])))
    print()
    print("| program | processor time | wakeups a second | of them the main thread | goal | met |")
    print("|---|---|---|---|---|---|")
    for key, name in PROGRAMS:
        goal, met = "", ""
        if key == "off":
            goal = "≤ %g wakeups/s; ≤ %.1f × bare, no timer (%.2f ×)" % (
                WAKEUP_GOAL, CPU_GOAL, ratio)
            met = "yes" if cpu_ok and wake_ok else "**no**"
        print("| %s | %.1f ms | %.1f | %.1f | %s | %s |" % (
            name, median(cpu[key]), median(wake[key]),
            median([r[2] for r in results[key]]), goal, met))
    if toggles:
        print()
        print("Loop toggle pushed in (Space released) to the first piece's first sample recorded: "
              "%.1f ms, median of %d, %.1f to %.1f."
              % (median(toggles), len(toggles), min(toggles), max(toggles)))
    print()
    if args.details:
        if toggles:
            print("Toggle to first piece, ms: " + " ".join("%.1f" % t for t in toggles))
        print("Every idle round (processor ms / wakeups a second, all threads / main):")
        for key, name in PROGRAMS:
            print("  %s: %s" % (name, " ".join("%.1f/%.1f/%.1f" % r for r in results[key])))
        print()
    return cpu_ok and wake_ok
