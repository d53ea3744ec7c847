# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Measures the window against the bare Qt baseline; run by bench/run.

Every figure is taken from outside the programs, on one clock
(CLOCK_MONOTONIC): X events seen by bench/xwatch, /proc, and the recording of
the null sink's monitor. How each one is taken is told in docs/performance.md
(the method) and where it is measured below. The desktop (Xvfb, the
session bus, PulseAudio or PipeWire with a null sink, the recording) and the
tone analysis are the end-to-end tests' own (tests/e2e); the programs under
xwatch and the keys pressed in them are programs.py's.
"""

import argparse
import array
import math
import os
import statistics
import subprocess
import sys
import time
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import design  # noqa: E402
import tones  # noqa: E402
from desktop import SAMPLE_RATE as RATE, SOUND_SERVERS, Desktop, wait_for  # noqa: E402

import idle  # noqa: E402
from programs import (NS, POLL, Keys, Processes, Program, activate, client_env,  # noqa: E402
                      median, ms, park_pointer, process_cpu_ns, sleep_until, tone_after)

SERVER_NAMES = {"pulseaudio": "PulseAudio", "pipewire": "PipeWire"}

# Where the clicks land in the window's client area: the middle of each
# control's place in the design.
CHKBOUCLE = design.centre("chkboucle")
TXTFREQ = design.centre("txtFreq")


def startup_and_memory(args, desktop, processes, display, log):
    """Start-up and resident memory, A and B in turn, each first every other round."""
    env = client_env(desktop, display)
    park_pointer(env)
    results = {"diapason": [], "baseline": []}
    for round_ in range(args.warmup + args.startup_runs):
        order = ["diapason", "baseline"] if round_ % 2 == 0 else ["baseline", "diapason"]
        for name in order:
            program = Program(processes, args.xwatch, [getattr(args, name)], env, log)
            activate(env, program)
            sleep_until(program.exec_ns + NS)
            rss = program.rss_kib()
            program.stop()
            if round_ >= args.warmup:
                results[name].append({
                    "mapped": ms(program.mapped_ns - program.exec_ns),
                    "painted": ms(program.painted_ns - program.exec_ns),
                    "cpu": ms(program.cpu_to_paint_ns),
                    "rss": rss / 1024,
                })
    return results


def idle_cpu(args, desktop, processes, log):
    """CPU over the idle window, A and B side by side, each alone on its display.

    30 s times 10 runs times two programs one after the other would take ten
    minutes; the runs go instead in pairs, A and B at the same time, several
    pairs at once. The programs sleep nearly all the time, so they hardly
    compete for the processors, and each pair meets the same load.
    """
    results = {"diapason": [], "baseline": []}
    displays = [desktop.start_x() for _ in range(2 * args.cpu_parallel)]
    for display in displays:
        park_pointer(client_env(desktop, display))
    remaining = args.runs
    while remaining > 0:
        pairs = min(args.cpu_parallel, remaining)
        running = []
        for i in range(pairs):
            for j, name in enumerate(("diapason", "baseline")):
                env = client_env(desktop, displays[2 * i + j])
                program = Program(processes, args.xwatch, [getattr(args, name)], env, log)
                activate(env, program)
                running.append((name, program))
        # From a second after the window shows, once start-up's work is done.
        begin = max(p.painted_ns for _, p in running) + NS
        sleep_until(begin)
        first = [p.cpu_ns() for _, p in running]
        sleep_until(begin + args.cpu_seconds * NS)
        last = [p.cpu_ns() for _, p in running]
        for (name, program), a, b in zip(running, first, last):
            results[name].append((ms(b[0] - a[0]), ms(b[1] - a[1])))
            program.stop()
        remaining -= pairs
    return results


class Sound:
    """The figures of one sound server."""

    def __init__(self):
        self.cold, self.warm, self.quanta, self.toggles = [], [], [], []
        # Each run's lowest 1 ms level through the loop's joins, as a fraction
        # of the tone's, and its largest phase jump there, in radians.
        self.levels, self.jumps = [], []
        # While looping, and pacat alone on the server just before:
        # (processor ms, wakeups a second) of each.
        self.looping, self.pacat = [], []


def key_to_sound_and_loop(args, desktop, processes, display, log):
    env = client_env(desktop, display)
    recording = desktop.recording
    sound = Sound()
    for run in range(args.runs):
        park_pointer(env)
        program = Program(processes, args.xwatch, [args.diapason], env, log)
        keys = Keys(processes, args.xwatch, program.window, env, log)
        try:
            activate(env, program)
            for press in range(args.presses):
                # The note box holds A4 or A5: select it, type A, then 5
                # completes the note and converts: 880 Hz for 200 ms.
                keys.press("ctrl+a", "shift+a")
                pressed = keys.press("5")
                first = tone_after(recording, pressed, "the tone of A5")
                (sound.cold if press == 0 else sound.warm).append(
                    (ms(recording.arrival_of(first) - pressed),
                     ms(recording.time_of(first) - pressed)))
            if run < args.loop_runs:
                loop(args, desktop, keys, sound)
        finally:
            keys.stop()
            program.stop()
    return sound


def fit(samples, begin, end, frequency):
    """Amplitude and phase of the sine at `frequency` that fits samples
    [begin, end) best (least squares), its phase counted from sample 0: a
    tone of one phase throughout gives every window the same."""
    step = 2 * math.pi * frequency / RATE
    ss = sc = cc = xs = xc = 0.0
    for n in range(begin, end):
        sine, cosine, x = math.sin(step * n), math.cos(step * n), samples[n]
        ss += sine * sine
        sc += sine * cosine
        cc += cosine * cosine
        xs += x * sine
        xc += x * cosine
    det = ss * cc - sc * sc
    a = (xs * cc - xc * sc) / det
    b = (xc * ss - xs * sc) / det
    return math.hypot(a, b), math.atan2(b, a)


def join_figures(samples):
    """(lowest level, largest phase jump) through the loop's joins: over each
    stretch of one pitch (above 200 Hz, so that 1 ms holds a fifth of a
    cycle) that lasts past a piece, in 1 ms windows, 30 ms in from its ends.
    Pieces that stand apart, with fades and a gap between them, are one
    stretch with the gap inside (a gap is never at a stretch's end). The jump is taken between windows at the
    tone's full level, across any dip between them."""
    parts = []
    for tone in tones.find_tones(samples, RATE):
        parts.extend(p for p in tones.find_pitches(samples, tone) if p.frequency is not None)
    stretches = []
    for part in parts:
        frequency = round(part.frequency)
        if stretches and stretches[-1][2] == frequency:
            stretches[-1][1] = part.end
        else:
            stretches.append([part.start, part.end, frequency])
    # In from a stretch's ends by more than a pitch window, which may hold
    # some of the pitch next to it.
    window = RATE // 1000
    edge = int((tones.PITCH_WINDOW_MS + 10) * RATE / 1000)
    lowest, largest = None, None
    for begin, end, frequency in stretches:
        if frequency < 200 or end - begin < RATE * 3 // 2:
            continue
        fits = [fit(samples, n, n + window, frequency)
                for n in range(begin + edge, end - edge - window, window)]
        level = statistics.median(a for a, _ in fits)

        # Where the pitch next to the stretch still reaches into it (a change
        # of pitch is placed to within some 40 ms), the windows are not yet,
        # or no longer, the stretch's sine: from its ends, up to the first
        # five windows in a row at its level and of one phase.
        def steady(k):
            run = fits[k:k + 5]
            return len(run) == 5 and all(
                a >= 0.9 * level and abs(math.remainder(p - run[0][1], 2 * math.pi)) < 0.05
                for a, p in run)
        first = next((k for k in range(len(fits)) if steady(k)), None)
        last = next((k for k in range(len(fits) - 5, -1, -1) if steady(k)), None)
        if first is None or last is None:
            continue
        fits = fits[first:last + 5]
        low = min(a for a, _ in fits) / level
        jump, last = 0.0, None
        for amplitude, phase in fits:
            if amplitude < 0.9 * level:
                continue
            if last is not None:
                jump = max(jump, abs(math.remainder(phase - last, 2 * math.pi)))
            last = phase
        lowest = low if lowest is None else min(lowest, low)
        largest = jump if largest is None else max(largest, jump)
    return lowest, largest


def loop(args, desktop, keys, sound):
    """The loop at 880 Hz for a few pieces, then 660 typed during one of them
    (its conversions' tones join the loop too), then released."""
    recording = desktop.recording
    start = recording.position()
    keys.click(CHKBOUCLE)
    onset = wait_for(lambda: recording.first_sound(start), 5, "the loop", POLL)
    recording.wait_until(onset + args.pieces * RATE + RATE // 2)
    if desktop.sound_server == "pipewire":
        # The quantum the graph runs at while the loop plays.
        sound.quanta.append(desktop.pipewire_quantum())
    # Typed while a piece sounds: the window takes the keys after it.
    keys.click(TXTFREQ)
    keys.press("ctrl+a", "6", "6", "0")
    recording.wait_until(recording.position() + 3 * RATE)
    # Released during a piece, the loop stops after it.
    keys.click(CHKBOUCLE)
    clicked = recording.position()
    end = wait_for(lambda: recording.silence_after(clicked, RATE // 2), 5, "the loop to stop")
    level, jump = join_figures(recording.samples(start, end))
    if level is not None:
        sound.levels.append(level)
        sound.jumps.append(jump)


def sine_file(directory, frequency, seconds):
    """A WAV file of the tone's sine at its level (-12 dBFS), mono, 48 kHz."""
    path = os.path.join(directory, "sine-%d.wav" % frequency)
    if not os.path.exists(path):
        frames = array.array("h", (round(0.25 * 32767 * math.sin(2 * math.pi * frequency * n / RATE))
                                   for n in range(int(seconds * RATE))))
        with wave.open(path, "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(frames.tobytes())
    return path


def loop_cost(args, desktop, processes, log, sound):
    """Processor time and wakeups a second of pacat playing the same sine
    from a file with its defaults, then of the window looping, each alone on
    the server (the recording stopped), over the same seconds. Beside
    another stream, the recording's 2 ms included, the sink renders at the
    other's latency and pacat wakes with it: no yardstick."""
    monitor = desktop.child("parec")
    if monitor is not None:
        desktop.forget(monitor)
    desktop.recording = None
    env = client_env(desktop, desktop.display)
    if args.accessibility:
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    path = sine_file(desktop.logs, 440, args.cost_seconds + 4)

    def cost(pid):
        # Once playback has settled (the window: its first tone connected,
        # the loop under way).
        time.sleep(1.5)
        cpu0, wake0 = process_cpu_ns(pid)[1], idle.wakeups(pid)[0]
        time.sleep(args.cost_seconds)
        cpu1, wake1 = process_cpu_ns(pid)[1], idle.wakeups(pid)[0]
        return ms(cpu1 - cpu0), (wake1 - wake0) / args.cost_seconds

    for _ in range(args.cost_runs):
        pacat = processes.start(["pacat", "--file-format=wav", path], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            sound.pacat.append(cost(pacat.pid))
        finally:
            processes.stop(pacat)
        park_pointer(env)
        program = Program(processes, args.xwatch, [args.diapason], env, log)
        keys = Keys(processes, args.xwatch, program.window, env, log)
        try:
            activate(env, program)
            keys.click(TXTFREQ)
            keys.press("ctrl+a", "4", "4", "0")
            keys.click(CHKBOUCLE)
            sound.looping.append(cost(program.pid))
            keys.click(CHKBOUCLE)
            time.sleep(0.5)
        finally:
            keys.stop()
            program.stop()


def report(args, startup, cpu, sounds):
    """Prints the tables (Markdown, as in docs/performance.md); True when every goal is met."""
    rows = []

    def side_by_side(name, a_values, b_values, unit, digits, goal):
        a, b = median(a_values), median(b_values)
        # Each round's A and B ran next to each other: the median of the
        # rounds' own ratios leaves out the machine's drift between rounds.
        ratio = median([x / y for x, y in zip(a_values, b_values)])
        rows.append((name, "%.*f %s" % (digits, a, unit), "%.*f %s" % (digits, b, unit),
                     "" if goal is None else "<= %.2f x" % goal, "%.2f x" % ratio,
                     None if goal is None else ratio <= goal))

    if startup["diapason"]:
        for key, name, unit, digits, goal in (
                ("mapped", "start-up: exec to window mapped", "ms", 1, 1.10),
                ("painted", "start-up: exec to first paint", "ms", 1, 1.10),
                ("cpu", "  processor time up to the first paint", "ms", 1, None),
                ("rss", "resident memory 1 s after exec", "MiB", 1, 1.15)):
            side_by_side(name, [r[key] for r in startup["diapason"]],
                         [r[key] for r in startup["baseline"]], unit, digits, goal)
    if cpu["diapason"]:
        side_by_side("CPU over %d s idle (utime + stime)" % args.cpu_seconds,
                     [c[0] for c in cpu["diapason"]], [c[0] for c in cpu["baseline"]],
                     "ms", 0, 1.20)
        side_by_side("  the same to the nanosecond (schedstat)",
                     [c[1] for c in cpu["diapason"]], [c[1] for c in cpu["baseline"]],
                     "ms", 1, 1.20)

    # The sound, one column per server. A goal is a function of the
    # server's figures, or None.
    servers = list(sounds)
    sound_rows = []

    def each(name, values_of, text, goal_text="", goal=None):
        cells, met = [], []
        for server in servers:
            values = values_of(sounds[server])
            value = median(values)
            cells.append(text % value if values else "")
            if goal is not None and values:
                met.append(goal(server, value, sounds[server]))
        sound_rows.append((name, cells, goal_text, met))

    def quantum_ms(sound):
        return median(sound.quanta) * 1000 / RATE

    def pacat_ratio(sound, index):
        return median([a[index] / b[index] for a, b in zip(sound.looping, sound.pacat)
                       if b[index] > 0])

    if any(sound.cold for sound in sounds.values()):
        each("key to sound: press to first sample recorded",
             lambda sound: [p[0] for p in sound.cold + sound.warm], "%.1f ms", "<= 30 ms",
             lambda server, value, sound: value <= 30)
        each("  first-sample delay: first press after start (connects)",
             lambda sound: [p[0] for p in sound.cold], "%.1f ms")
        each("  the same, to the sample's mixing (one block early at most)",
             lambda sound: [p[1] for p in sound.cold + sound.warm], "%.1f ms")
    if any(sound.toggles for sound in sounds.values()):
        each("loop start: Space released on the toggle to first sample recorded",
             lambda sound: sound.toggles, "%.1f ms", "as a typed key's",
             lambda server, value, sound: value <= 1.2 * median(
                 [p[0] for p in sound.cold + sound.warm]) + 1.0)
    if any(sound.levels for sound in sounds.values()):
        each("loop: lowest 1 ms level through the joins, of the tone's",
             lambda sound: sound.levels, "%.2f", "1.00",
             lambda server, value, sound: value >= 0.95)
        each("loop: largest phase jump at a join", lambda sound: sound.jumps, "%.2f rad",
             "0.00", lambda server, value, sound: value <= 0.05)
        each("PipeWire graph quantum while the loop plays", lambda sound: sound.quanta,
             "%d frames")
    if any(sound.looping for sound in sounds.values()):
        each("while looping %g s: processor time, Diapason" % args.cost_seconds,
             lambda sound: [c[0] for c in sound.looping], "%.1f ms",
             "<= 1.5 x pacat's", lambda server, value, sound: pacat_ratio(sound, 0) <= 1.5)
        each("  pacat alone, the same sine from a file, its defaults",
             lambda sound: [c[0] for c in sound.pacat], "%.1f ms")
        each("  the ratio (median of the runs' own)",
             lambda sound: [pacat_ratio(sound, 0)] if sound.looping else [], "%.2f x")
        each("while looping: wakeups a second, Diapason",
             lambda sound: [c[1] for c in sound.looping], "%.0f",
             "<= 1.5 x pacat's", lambda server, value, sound: pacat_ratio(sound, 1) <= 1.5)
        each("  pacat alone", lambda sound: [c[1] for c in sound.pacat], "%.0f")
        each("  the ratio (median of the runs' own)",
             lambda sound: [pacat_ratio(sound, 1)] if sound.looping else [], "%.2f x")

    print()
    counts = []
    if startup["diapason"]:
        counts.append("%d start-up runs a side" % len(startup["diapason"]))
    if cpu["diapason"]:
        counts.append("%d idle runs a side" % len(cpu["diapason"]))
    for server in servers:
        sound = sounds[server]
        counts.append("%d key presses in %d runs, %d loops and %d loop starts on %s" % (
            len(sound.cold + sound.warm), len(sound.cold), len(sound.levels),
            len(sound.toggles), SERVER_NAMES[server]))
    print("Medians of " + ", ".join(counts) + ".")
    print()
    if rows:
        print("| figure | diapason | bare Qt | goal | ratio (median of the rounds') | met |")
        print("|---|---|---|---|---|---|")
        for name, a, b, goal_text, ratio, ok in rows:
            met = "" if ok is None else ("yes" if ok else "**no**")
            print("| %s | %s | %s | %s | %s | %s |" % (name, a, b, goal_text, ratio, met))
        print()
    if sound_rows:
        print("| figure | " + " | ".join(SERVER_NAMES[server] for server in servers) +
              " | goal | met |")
        print("|---|" + "---|" * len(servers) + "---|---|")
        for name, cells, goal_text, met in sound_rows:
            print("| %s | %s | %s | %s |" % (name, " | ".join(cells), goal_text, " / ".join(
                "yes" if ok else "**no**" for ok in met)))
        for server in servers:
            if server == "pipewire" and sounds[server].quanta:
                print("\nPipeWire's quantum while the loop plays: %d frames, %.1f ms at %d Hz."
                      % (median(sounds[server].quanta), quantum_ms(sounds[server]), RATE))
        print()
    if args.details:
        print("Every run, in order:")
        for name in ("diapason", "baseline"):
            for key in ("mapped", "painted", "cpu", "rss"):
                if startup[name]:
                    print("  %s %s: %s" % (name, key, " ".join(
                        "%.1f" % r[key] for r in startup[name])))
            if cpu[name]:
                print("  %s cpu (ticks, exact): %s" % (name, " ".join(
                    "%.0f/%.1f" % c for c in cpu[name])))
        for server in servers:
            sound = sounds[server]
            for label, values in (("first presses", sound.cold), ("later presses", sound.warm)):
                if values:
                    print("  %s: key to sound, %s (recorded/mixed): %s" % (
                        SERVER_NAMES[server], label, " ".join("%.1f/%.1f" % p for p in values)))
            if sound.levels:
                print("  %s: loops, lowest level / phase jump: %s" % (
                    SERVER_NAMES[server],
                    " ".join("%.2f/%.2f" % v for v in zip(sound.levels, sound.jumps))))
            if sound.toggles:
                print("  %s: loop starts, ms: %s" % (
                    SERVER_NAMES[server], " ".join("%.1f" % v for v in sound.toggles)))
            for label, values in (("looping", sound.looping), ("pacat", sound.pacat)):
                if values:
                    print("  %s: %s, processor ms / wakeups a second: %s" % (
                        SERVER_NAMES[server], label, " ".join("%.1f/%.0f" % v for v in values)))
            if sound.quanta:
                print("  %s: quanta: %s" % (SERVER_NAMES[server],
                                            " ".join("%d" % q for q in sound.quanta)))
    return (all(row[-1] is not False for row in rows) and
            all(all(met) for _, _, _, met in sound_rows))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--diapason", required=True)
    parser.add_argument("--baseline", required=True)
    parser.add_argument("--xwatch", required=True)
    parser.add_argument("--runs", type=int, default=10,
                        help="runs a side for idle CPU, and a server for key to sound and "
                        "the loop")
    parser.add_argument("--startup-runs", type=int, default=20,
                        help="runs a side for start-up and memory (short, and noisy)")
    parser.add_argument("--warmup", type=int, default=2,
                        help="start-up rounds run first and not counted")
    parser.add_argument("--cpu-seconds", type=int, default=30)
    parser.add_argument("--cpu-parallel", type=int, default=5,
                        help="idle CPU pairs run at the same time")
    parser.add_argument("--presses", type=int, default=5, help="A5 typed per key run")
    parser.add_argument("--loop-runs", type=int, default=10,
                        help="key runs that go on to test the loop")
    parser.add_argument("--pieces", type=int, default=4,
                        help="loop pieces before the new frequency is typed")
    parser.add_argument("--cost-runs", type=int, default=3,
                        help="runs of pacat alone, then of the window looping alone")
    parser.add_argument("--cost-seconds", type=float, default=8.5)
    parser.add_argument("--sound-server", choices=SOUND_SERVERS, action="append",
                        help="the servers the sound is measured on (default: both)")
    idle.add_arguments(parser)
    parser.add_argument("--only", choices=("startup", "cpu", "idle", "sound"), action="append")
    parser.add_argument("--accessibility", action="store_true",
                        help="an accessibility bus on the desktop, the window's bridge on, "
                             "as with a screen reader running")
    parser.add_argument("--details", action="store_true")
    parser.add_argument("--keep", action="store_true", help="keep the logs' directory")
    args = parser.parse_args()

    # No accessibility bus unless asked: the two programs start as on a
    # desktop without a screen reader. The recording reads in 2 ms fragments.
    desktop = Desktop(accessibility=args.accessibility, recording_latency_ms=2)
    processes = Processes()
    try:
        desktop.start(sound=False)
        log = open(os.path.join(desktop.logs, "programs.log"), "ab")
        only = set(args.only or ("startup", "cpu", "idle", "sound"))
        empty = {"diapason": [], "baseline": []}
        startup, cpu, sounds = empty, empty, {}
        if "startup" in only:
            print("start-up and memory: %d + %d warm-up rounds..."
                  % (args.startup_runs, args.warmup),
                  file=sys.stderr)
            startup = startup_and_memory(args, desktop, processes, desktop.display, log)
        if "cpu" in only:
            print("idle CPU: %d pairs, %d at a time, %d s each..."
                  % (args.runs, args.cpu_parallel, args.cpu_seconds), file=sys.stderr)
            cpu = idle_cpu(args, desktop, processes, log)
        if "sound" in only:
            for server in args.sound_server or SOUND_SERVERS:
                print("key to sound and loop on %s: %d runs..." % (SERVER_NAMES[server],
                                                                    args.runs), file=sys.stderr)
                desktop.start_sound(server)
                try:
                    sounds[server] = key_to_sound_and_loop(args, desktop, processes,
                                                           desktop.display, log)
                    sounds[server].toggles = idle.toggle_to_piece(args, desktop, processes,
                                                                  desktop.display, log)
                    # Last: it stops the recording.
                    loop_cost(args, desktop, processes, log, sounds[server])
                finally:
                    desktop.stop_sound()
        if "idle" in only:
            print("idle, loop off and on: %d rounds, %d s each..."
                  % (args.idle_runs, args.idle_seconds), file=sys.stderr)
            desktop.start_sound("pulseaudio")
            try:
                asleep = idle.measure_idle(args, desktop, processes, log)
                toggles = idle.toggle_to_piece(args, desktop, processes, desktop.display, log)
            finally:
                desktop.stop_sound()
        ok = report(args, startup, cpu, sounds) if only - {"idle"} else True
        if "idle" in only:
            ok = idle.report(args, asleep, toggles) and ok
        return 0 if ok else 1
    finally:
        processes.stop_all()
        if args.keep:
            keep = desktop.root + "-logs"
            os.rename(desktop.logs, keep)
            print("logs in " + keep, file=sys.stderr)
        desktop.stop()


if __name__ == "__main__":
    sys.exit(main())
