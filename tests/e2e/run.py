# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Runs end-to-end scenarios against the real program on a private desktop.

    /usr/bin/python3 run.py --program PATH [--artifacts DIR]
        [--sound-server pulseaudio|pipewire] [--display x11|wayland] MODULE...
    /usr/bin/python3 run.py --window win32 --wine-dir DIR --program diapason.exe
        --console diapason.com --probe probe.exe [--artifacts DIR] MODULE...

One desktop for the run, stopped whatever happens; a fresh program for each
scenario. The same scenarios run on either window (window_kinds.py: the Qt
one, or the Win32 one under Wine on Xvfb with openbox and PulseAudio), on
either sound server, and on either display server where they drive the
window as a screen reader does. Of each module, the scenario classes meant
for the window run. Exits non-zero when a scenario fails or cannot run, or
when the desktop leaves a process behind: nothing here skips.
"""

import argparse
import os
import signal
import sys
import time
import unittest

import scenario
from desktop import DISPLAY_SERVERS, SOUND_SERVERS, Desktop
from driver import TITLE
from window_kinds import WINDOW_KINDS


class Result(unittest.TextTestResult):
    def addFailure(self, test, err):
        self._report(test)
        super().addFailure(test, err)

    def addError(self, test, err):
        self._report(test)
        super().addError(test, err)

    def addSubTest(self, test, subtest, err):
        if err is not None:
            self._report(test)
        super().addSubTest(test, subtest, err)

    def addSkip(self, test, reason):
        # A skipped scenario is a scenario that did not run: a failure here.
        super().addSkip(test, reason)
        self.failures.append((test, "skipped: %s" % reason))

    @staticmethod
    def _report(test):
        report = getattr(test, "report_failure", None)
        if report is not None:
            try:
                report()
            except Exception as error:
                sys.stderr.write("could not report the failure: %s\n" % error)


class Stopped(KeyboardInterrupt):
    """A signal to stop: a KeyboardInterrupt, which unittest lets through
    where it would take SystemExit for a test's error and go on."""

    def __init__(self, signum):
        super().__init__(signum)
        self.status = 128 + signum


def _stop_on_signal(signum, frame):
    raise Stopped(signum)


def stop_on_signals():
    """A signal to stop ends the run through its `finally`s, which stop
    what it started."""
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, _stop_on_signal)


def _tests(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from _tests(test)
        else:
            yield test


def load(modules, kind):
    """The scenarios of `modules` meant for the window kind `kind`."""
    # A module that cannot be imported is a failure of its own: kept.
    return unittest.TestSuite(
        test for test in _tests(unittest.defaultTestLoader.loadTestsFromNames(modules))
        if kind in getattr(type(test), "window_kinds", (kind,)))


def run_scenarios(suite, desktop, prepare, what):
    """Runs `suite` on `desktop`, started here and stopped whatever happens;
    prepare() hands the started desktop to the scenarios. Returns the exit
    status, 2 when there is no scenario to run."""
    stop_on_signals()
    if suite.countTestCases() == 0:
        sys.stderr.write("no scenario found for %s\n" % what)
        return 2
    begun = time.monotonic()
    passed = False
    status = 1
    try:
        desktop.start()
        prepare()
        result = unittest.TextTestRunner(resultclass=Result, verbosity=2).run(suite)
        passed = result.wasSuccessful()
        if not passed:
            sys.stderr.write(desktop.log_text() + "\n")
    except Stopped as stopped:
        sys.stderr.write("stopped by signal %d\n" % (stopped.status - 128))
        status = stopped.status
    finally:
        # Stopped whole, a second signal or not.
        for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(signum, signal.SIG_IGN)
        try:
            desktop.stop()
        except Exception as error:
            # Whatever the scenarios said: a process left behind fails the run.
            sys.stderr.write("FAIL: %s\n" % error)
            passed = False
    sys.stderr.write("%s: %.1f s\n" % (what, time.monotonic() - begun))
    return 0 if passed else status


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--window", choices=tuple(WINDOW_KINDS), default="qt")
    parser.add_argument("--program", required=True)
    parser.add_argument("--console", help="win32: diapason.com")
    parser.add_argument("--probe", help="win32: the probe")
    parser.add_argument("--wine-dir", help="win32: the wine fixture's directory")
    parser.add_argument("--artifacts")
    parser.add_argument("--sound-server", choices=SOUND_SERVERS, default="pulseaudio")
    parser.add_argument("--display", choices=DISPLAY_SERVERS, default="x11")
    parser.add_argument("modules", nargs="+")
    args = parser.parse_args()
    win32 = args.window == "win32"
    programs = [args.program] + ([args.console, args.probe] if win32 else [])
    for path in programs:
        if path is None or not os.path.isfile(path) or not os.access(path, os.R_OK):
            sys.stderr.write("no program to test at %s\n" % path)
            return 2
    if win32 and (args.wine_dir is None or args.display != "x11"):
        sys.stderr.write("the Win32 window runs under Wine on X11, in --wine-dir's prefix\n")
        return 2
    # No screen reader under Wine: its windows are not on the AT-SPI bus.
    desktop = Desktop(sound_server=args.sound_server, display_server=args.display,
                      accessibility=not win32)
    kind = WINDOW_KINDS[args.window]

    def prepare():
        scenario.desktop = desktop
        scenario.program_path = os.path.abspath(args.program)
        scenario.artifacts = args.artifacts
        scenario.kind = kind
        if win32:
            from winprogram import WineSession, WindowsProgram

            session = WineSession(desktop, args.wine_dir)
            session.start()
            scenario.session = session

            def start_program(*arguments, title=TITLE, console=False):
                """diapason.exe, or with console=True diapason.com, as
                cmd.exe finds it for "diapason"."""
                path = args.console if console else args.program
                return WindowsProgram(session, os.path.abspath(path),
                                      os.path.abspath(args.probe), *arguments, title=title)
        else:
            from program import Program

            def start_program(*arguments, title=TITLE, environment=None):
                return Program(desktop, scenario.program_path, arguments, title=title,
                               environment=environment)

        scenario.start_program = start_program

    where = "under Wine" if win32 else "on %s and %s" % (args.sound_server, args.display)
    return run_scenarios(load(args.modules, args.window), desktop, prepare,
                         "%s, the %s window %s" % (" ".join(args.modules), args.window, where))


if __name__ == "__main__":
    sys.exit(main())
