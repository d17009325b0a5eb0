# SPDX-License-Identifier: GPL-3.0-or-later
"""--log and its reader: a reader that stops reading never holds up the pane
nor the end of the program; standard output that is closed is refused; a
link handler's own output stays out of the stream on standard output; and a
start refused after the check leaves the log file as it was."""
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import unittest

from harness import LINK_STYLE, SIMULATOR, SimulatorTestCase, sample_page, wait_until

IMAGES = 600
IMAGES_PAGE = '<html><body style="margin:0">%s</body></html>' % "".join(
    '<img src="/img/%d.png" width="4" height="4">' % number for number in range(IMAGES))


def read_until_end(fd, into):
    """Reads fd until its last writer is gone, as a reader that reads again does."""
    while True:
        chunk = os.read(fd, 65536)
        if not chunk:
            return
        into.extend(chunk)


def json_lines(data):
    """Each line of data as JSON: a line that is not fails the test."""
    return [json.loads(line) for line in data.decode().splitlines()]


class StalledReaderTest(SimulatorTestCase):
    """--log into a FIFO whose reader opened it, as `| less` does, and stopped
    reading: the pipe fills at once."""

    def session_options(self):
        folder = tempfile.mkdtemp(prefix="quorlane-log-")
        self.addCleanup(shutil.rmtree, folder, True)
        fifo = os.path.join(folder, "requests")
        os.mkfifo(fifo)
        self.reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, self.reader)
        self.server.page("/images", IMAGES_PAGE)
        self.server.page("/next", sample_page("next"))
        return {"args": ["--log", fifo]}

    def image_requests(self):
        return [r for r in self.server.all_requests() if r.path.startswith("/img/")]

    def load_the_images(self):
        self.go_to("/images")
        wait_until(lambda: len(self.image_requests()) >= IMAGES, 60, 0.2,
                   "the page's %d images to be asked for (%d so far)" % (IMAGES, len(self.image_requests())))

    def test_the_pane_goes_on_and_what_it_sent_is_there_once_the_reader_reads_again(self):
        self.load_the_images()
        self.go_to("/next")  # typed once the pipe is full
        self.wait_for_requests("/next")

        os.set_blocking(self.reader, True)
        read = bytearray()
        reading = threading.Thread(target=read_until_end, args=(self.reader, read))
        reading.start()
        self.assertEqual(self.session.end(), 0)
        reading.join(30)
        self.assertFalse(reading.is_alive(), "the log went on after the program ended")
        lines = json_lines(read)
        # Each request the pane sent is there, or counted among those the
        # reader left no room for.
        sent = {self.server.url("/img/%d.png" % number) for number in range(IMAGES)} | {self.server.url("/next")}
        logged = {line["url"] for line in lines if line["event"] == "request"} & sent
        dropped = sum(line["count"] for line in lines if line["event"] == "dropped")
        self.assertGreaterEqual(len(logged) + dropped, len(sent), "logged %d, dropped %d" % (len(logged), dropped))

    def test_the_window_closes_as_ever_while_the_reader_does_not_read(self):
        self.load_the_images()
        # tearDown: the shut-down finished in time, without being cut short.
        self.assertEqual(self.session.end(), 0)


def run_to_the_end(args, env_changes, stdout=None, preexec_fn=None):
    """Runs the program in a HOME and temp folder of its own, with its
    environment changed as given (None removes a variable): (exit code,
    stderr)."""
    base = tempfile.mkdtemp(prefix="quorlane-cli-")
    try:
        home, temp, runtime = os.path.join(base, "home"), os.path.join(base, "tmp"), os.path.join(base, "run")
        for folder in (home, temp, runtime):
            os.makedirs(folder, mode=0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_LOGGING_RULES")}
        env.update({"HOME": home, "TMPDIR": temp, "XDG_RUNTIME_DIR": runtime, "QTWEBENGINE_DISABLE_SANDBOX": "1"})
        for name, value in env_changes.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        done = subprocess.run([SIMULATOR] + args, env=env, stdout=stdout, stderr=subprocess.PIPE, text=True,
                              timeout=60, preexec_fn=preexec_fn)
        return done.returncode, done.stderr
    finally:
        shutil.rmtree(base, ignore_errors=True)


class StartTest(unittest.TestCase):

    def test_standard_output_that_cannot_be_written_is_refused(self):
        # Without a display: a start let through would end in the display message, code 1.
        with open(os.devnull, "rb") as read_only:
            cases = (("closed", None, lambda: os.close(1), "standard output is closed"),
                     ("read only", read_only, None, "standard output is open for reading only"))
            for name, stdout, preexec_fn, says in cases:
                with self.subTest(name):
                    code, err = run_to_the_end(["--log", "-"], {}, stdout=stdout, preexec_fn=preexec_fn)
                    self.assertEqual(code, 2, err)
                    self.assertEqual(len(err.splitlines()), 1, err)
                    self.assertTrue(err.startswith("quorlane-simulator: --log -: %s: " % says), err)

    def test_a_refused_start_leaves_the_log_file_as_it_was_and_makes_none(self):
        folder = tempfile.mkdtemp(prefix="quorlane-log-")
        self.addCleanup(shutil.rmtree, folder, True)
        earlier, new = os.path.join(folder, "earlier.jsonl"), os.path.join(folder, "new.jsonl")
        kept = b'{"event":"request","id":1}\n'
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen(1)
            cases = [
                ("no display", [], {}, 1),
                ("a display that cannot be opened", [], {"DISPLAY": ":55"}, 1),
                ("a taken debugging port", ["--remote-debugging-port", str(taken.getsockname()[1])],
                 {"QT_QPA_PLATFORM": "offscreen"}, 2),
            ]
            if os.geteuid() == 0:
                cases.append(("root with the sandbox on", [], {"DISPLAY": ":55", "QTWEBENGINE_DISABLE_SANDBOX": None},
                              1))
            for name, args, env_changes, expected in cases:
                for path in (earlier, new):
                    with self.subTest(name, path=os.path.basename(path)):
                        # What the last case left, whatever it was, is not this one's.
                        if os.path.exists(new):
                            os.remove(new)
                        with open(earlier, "wb") as file:
                            file.write(kept)
                        code, err = run_to_the_end(["--log", path] + args, env_changes)
                        self.assertEqual(code, expected, err)
                        self.assertEqual(sorted(os.listdir(folder)), ["earlier.jsonl"])
                        with open(earlier, "rb") as file:
                            self.assertEqual(file.read(), kept)


# Stands for a desktop handler that talks: a line on its standard output, and
# a program of its own left running with it (a mail program the handler
# starts), then the recording handler.
TALKING_XDG_OPEN = """#!/bin/sh
echo "the handler's own line"
sleep 600 &
echo $! > '{folder}/lingering'
exec '{folder}/bin/xdg-open-recording' "$@"
"""


def end_lingering(pid_file):
    """Ends what the talking handler left running: nothing of it outlives its test."""
    if os.path.exists(pid_file):
        with open(pid_file) as pid:
            os.kill(int(pid.read()), signal.SIGKILL)


class TalkingLinkHandlerTest(SimulatorTestCase):
    """--log - with a link handler that prints on its standard output."""

    def session_options(self):
        return {"args": ["--log", "-"], "stdout_apart": True}

    def test_the_stream_on_standard_output_is_only_the_log_and_ends_with_the_program(self):
        folder = self.session.handler_folder
        os.rename(self.session.link_handler, os.path.join(folder, "bin", "xdg-open-recording"))
        with open(self.session.link_handler, "w") as script:
            script.write(TALKING_XDG_OPEN.format(folder=folder))
        os.chmod(self.session.link_handler, 0o755)
        lingering = os.path.join(folder, "lingering")
        self.addCleanup(end_lingering, lingering)

        self.server.page("/mail", '<html><body style="margin:0"><a href="mailto:ann@example.com" style="%s">mail</a>'
                                  '</body></html>' % LINK_STYLE)
        self.go_to("/mail")
        self.wait_for_address("/mail")
        self.click_link()
        wait_until(self.session.link_handler_calls, 30, 0.2, "xdg-open for the mail link")
        self.assertEqual(self.session.end(), 0)

        self.assertTrue(self.session.stdout_ended.wait(30), "standard output was kept open after the program ended")
        with open(lingering) as pid:
            os.kill(int(pid.read()), 0)  # the handler's program still runs
        lines = json_lines(bytes(self.session.stdout_read))
        self.assertIn(self.server.url("/mail"), [line["url"] for line in lines if line["event"] == "request"])
        # It went to standard error, with what else the program has to say.
        self.assertIn("the handler's own line", self.session.output(tail=None))


if __name__ == "__main__":
    unittest.main()
