# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Runs the Windows scenarios against diapason.exe under Wine.

    /usr/bin/python3 winrun.py --wine-dir DIR --program diapason.exe --console diapason.com
        --probe probe.exe
        [--artifacts DIR] MODULE...

One desktop (Xvfb, openbox, PulseAudio with its recording) and one Wine
prefix for the run, stopped whatever happens; a fresh program for each
scenario. Exits non-zero when a scenario fails or cannot run: nothing
here skips.
"""

import argparse
import os
import signal
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
# The scenarios here first, the end-to-end harness beside them: both have
# a test_loop.
sys.path.insert(0, HERE)
sys.path.insert(1, os.path.join(HERE, "..", "e2e"))

from desktop import Desktop  # noqa: E402
from run import Result, _stop_on_signal  # noqa: E402
import winscenario  # noqa: E402
from wine import WineSession  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-dir", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--console", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--artifacts")
    parser.add_argument("modules", nargs="+")
    args = parser.parse_args()
    for path in (args.program, args.console, args.probe):
        if not os.path.isfile(path):
            sys.stderr.write("no program to test at %s\n" % path)
            return 2
    signal.signal(signal.SIGTERM, _stop_on_signal)
    signal.signal(signal.SIGINT, _stop_on_signal)

    suite = unittest.defaultTestLoader.loadTestsFromNames(args.modules)
    if suite.countTestCases() == 0:
        sys.stderr.write("no scenario found in %s\n" % " ".join(args.modules))
        return 2
    begun = time.monotonic()
    # No screen reader under Wine: its windows are not on the AT-SPI bus.
    desktop = Desktop(accessibility=False)
    try:
        desktop.start()
        session = WineSession(desktop, args.wine_dir)
        session.start()
        winscenario.session = session
        winscenario.program_path = os.path.abspath(args.program)
        winscenario.console_path = os.path.abspath(args.console)
        winscenario.probe_path = os.path.abspath(args.probe)
        winscenario.artifacts = args.artifacts
        result = unittest.TextTestRunner(resultclass=Result, verbosity=2).run(suite)
        if not result.wasSuccessful():
            sys.stderr.write(desktop.log_text() + "\n")
    finally:
        desktop.stop()
    sys.stderr.write("%s under Wine: %.1f s\n" % (" ".join(args.modules),
                                                 time.monotonic() - begun))
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
