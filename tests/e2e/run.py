# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Runs end-to-end scenarios against the real program on a private desktop.

    /usr/bin/python3 run.py --program PATH [--artifacts DIR]
        [--sound-server pulseaudio|pipewire] [--display x11|wayland] MODULE...

One desktop for the run, stopped whatever happens; a fresh program for each
scenario. The same scenarios run on either sound server, and on either
display server where they drive the window as a screen reader does. Exits non-zero when a scenario fails or cannot run: nothing here
skips.
"""

import argparse
import os
import signal
import sys
import time
import unittest

import scenario
from desktop import DISPLAY_SERVERS, SOUND_SERVERS, Desktop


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


def _stop_on_signal(signum, frame):
    raise SystemExit(128 + signum)


def run_scenarios(modules, desktop, prepare, where):
    """Runs the scenarios of `modules` on `desktop`, started here and stopped
    whatever happens; prepare() hands the started desktop to the scenarios.
    Returns the exit status, 2 when there is no scenario to run."""
    signal.signal(signal.SIGTERM, _stop_on_signal)
    signal.signal(signal.SIGINT, _stop_on_signal)

    suite = unittest.defaultTestLoader.loadTestsFromNames(modules)
    if suite.countTestCases() == 0:
        sys.stderr.write("no scenario found in %s\n" % " ".join(modules))
        return 2
    begun = time.monotonic()
    try:
        desktop.start()
        prepare()
        result = unittest.TextTestRunner(resultclass=Result, verbosity=2).run(suite)
        if not result.wasSuccessful():
            sys.stderr.write(desktop.log_text() + "\n")
    finally:
        desktop.stop()
    sys.stderr.write("%s %s: %.1f s\n" % (" ".join(modules), where, time.monotonic() - begun))
    return 0 if result.wasSuccessful() else 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--artifacts")
    parser.add_argument("--sound-server", choices=SOUND_SERVERS, default="pulseaudio")
    parser.add_argument("--display", choices=DISPLAY_SERVERS, default="x11")
    parser.add_argument("modules", nargs="+")
    args = parser.parse_args()
    if not os.access(args.program, os.X_OK):
        sys.stderr.write("no program to test at %s\n" % args.program)
        return 2
    desktop = Desktop(sound_server=args.sound_server, display_server=args.display)

    def prepare():
        scenario.desktop = desktop
        scenario.program_path = os.path.abspath(args.program)
        scenario.artifacts = args.artifacts

    return run_scenarios(args.modules, desktop, prepare,
                         "on %s and %s" % (args.sound_server, args.display))


if __name__ == "__main__":
    sys.exit(main())
