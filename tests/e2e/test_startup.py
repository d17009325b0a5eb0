# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up as a person meets it: typing at once, and a start-up that fails."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import SimulatorTestCase, sample_page, start_desktop, stop_processes, wait_until

PROBE = os.environ.get("QUORLANE_STARTUP_FAILURE_PROBE", "")


class TypingAtOnceTest(SimulatorTestCase):
    """Keys typed the moment the window appears, while the engine may still be
    starting, are all taken: the address and Enter lead to one request."""

    def first_input(self, session, window):
        self.server.page("/early", sample_page("early"))
        session.xdo("windowfocus", "--sync", window)
        session.key("ctrl+a", "BackSpace")
        session.type(self.server.url("/early"))
        session.key("Return")

    def test_address_typed_while_the_engine_starts_loads_once_with_the_block(self):
        self.wait_for_address("/early")
        self.assert_one_request_with_block("/early", self.xid())


class StartupFailureTest(unittest.TestCase):

    def test_failure_box_is_titled_exactly_application_error_and_exit_code_is_one(self):
        self.assertTrue(PROBE, "QUORLANE_STARTUP_FAILURE_PROBE names no program")
        base = tempfile.mkdtemp(prefix="quorlane-e2e-")
        self.addCleanup(shutil.rmtree, base, True)
        desktop = []
        self.addCleanup(stop_processes, desktop)
        home = os.path.join(base, "home")
        os.mkdir(home)
        env = dict(start_desktop(base, desktop), HOME=home)
        probe = subprocess.Popen([PROBE], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.addCleanup(lambda: probe.poll() is None and probe.kill())

        def box():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Application Error"], env=env,
                                 capture_output=True, text=True).stdout.split()
            return out[0] if out else None

        window = wait_until(box, 30, 0.1, "the failure box")
        title = subprocess.run(["xdotool", "getwindowname", window], env=env, capture_output=True,
                               text=True).stdout.rstrip("\n")
        self.assertEqual(title, "Application Error")
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True)
        subprocess.run(["xdotool", "key", "Return"], env=env, check=True)
        self.assertEqual(probe.wait(15), 1)
        self.assertEqual(os.listdir(home), [])


if __name__ == "__main__":
    unittest.main()
