# SPDX-License-Identifier: GPL-3.0-or-later
"""The pane's requests as the program records them: the --log lines agree
with what the loopback server received, for each way a request goes out;
the Requests view opens beside the window without changing the pane; and
--har writes the record as the program ends, however it is ended."""
import json
import os
import shutil
import signal
import subprocess
import tempfile

from harness import (BACK, CUT_SHORT, HERE, HOME_FIXTURES, LINK_STYLE, SIMULATOR, SYSTEM_PYTHON, XID_BUTTON, XID_FIELD,
                     RecordingServer, Session, SimulatorTestCase, sample_page, subresource_paths, wait_until)

HAR_VALIDATOR = os.path.join(HERE, "..", "har", "validate_har.py")

INVALID_XID_MESSAGE = "XID must be a 12 hexadecimal character string!"


def form_page():
    return """<html><body style="margin:0"><form method="post" action="/posted">
        <input type="hidden" name="q" value="1"><input type="submit" value="Send"
        style="%s;border:0"></form></body></html>""" % LINK_STYLE


class RequestLogTest(SimulatorTestCase):

    def session_options(self):
        self.log_folder = tempfile.mkdtemp(prefix="quorlane-log-")
        self.addCleanup(shutil.rmtree, self.log_folder, True)
        self.log_path = os.path.join(self.log_folder, "requests.jsonl")
        return {"args": ["--log", self.log_path]}

    def lines(self):
        with open(self.log_path) as log:
            text = log.read()
        # Each line is whole when it is there: flushed as it is written.
        return [json.loads(line) for line in text.splitlines()]

    def requests_logged(self, path):
        url = self.server.url(path)
        return [line for line in self.lines() if line["event"] == "request" and line["url"] == url]

    def wait_for_logged(self, path, count=1):
        return wait_until(lambda: len(self.requests_logged(path)) >= count and self.requests_logged(path), 30,
                          message="%d logged requests to %s" % (count, path))

    def assert_log_agrees_with_the_server(self):
        """Every request logged reached the server as logged: method, and the
        XID there exactly where the log says it was added."""
        prefix = self.server.url("")
        for line in self.lines():
            if line["event"] != "request" or not line["url"].startswith(prefix):
                continue
            path = line["url"][len(prefix):]
            received = self.server.to(path.split("?")[0])
            self.assertTrue(received, "logged, never received: %s" % path)
            self.assertIn(line["method"], [r.method for r in received], path)
            with_xid = [r for r in received if r.header("X-XID")]
            if line["identity"] == "added":
                self.assertIn(line["xid"], [r.header("X-XID") for r in with_xid], path)
                self.assertIn(line["acceptLanguage"], [r.header("Accept-Language") for r in with_xid], path)
            else:
                self.assertIsNone(line["xid"], path)

    def test_each_way_a_request_goes_out_is_logged_as_the_server_received_it(self):
        self.server.page("/one", sample_page("one", link="/moved"))
        self.server.redirect("/moved", "/hop")
        self.server.redirect("/hop", "/form")
        self.server.page("/form", form_page())
        self.server.page("/posted", sample_page("posted", link="/unmarked"))
        self.server.page("/unmarked", sample_page("unmarked", link="/last"))
        self.server.page("/last", sample_page("last"))
        first_xid = xid = self.xid()

        self.go_to("/one")  # typed, with a frame, an image, a script and an XHR
        self.wait_for_address("/one")
        self.click_link()  # a link, then a 302 chain
        self.wait_for_address("/form")
        self.click_link()  # a form's POST
        self.wait_for_address("/posted")
        self.session.click(XID_FIELD)  # an invalid XID: the link goes without the block
        self.session.key("Home")
        self.session.type("GGGG")
        self.click_link()
        boxes = wait_until(self.session.error_boxes, 20, 0.3, "the error box")
        self.assertIn(INVALID_XID_MESSAGE, boxes[0])
        self.wait_for_address("/unmarked")
        self.wait_for_logged("/sub/unmarked-frame")
        # One box for the page and one for its frame, in turn.
        for _ in range(2):
            wait_until(self.session.error_boxes, 20, 0.3, "an error box")
            self.session.key("Return")
        wait_until(lambda: not self.session.error_boxes(), 10, 0.3, "the error boxes to close")
        self.session.click(XID_BUTTON)  # a valid XID again
        xid = wait_until(lambda: not self.xid().startswith("GGGG") and self.xid(), 10, 0.3, "a new XID")
        self.click_link()
        self.wait_for_address("/last")
        self.session.click(BACK)  # Back, from memory or from the server
        self.wait_for_address("/unmarked")

        expected = [  # path, method, kind, identity
            ("/one", "GET", "typed", "added"), ("/moved", "GET", "link", "added"),
            ("/hop", "GET", "redirect-hop", "added"), ("/form", "GET", "redirect-hop", "added"),
            ("/posted", "POST", "form", "added"), ("/unmarked", "GET", "link", "invalid-xid"),
            ("/sub/one-frame", "GET", "frame", "frame"), ("/sub/one.png", "GET", "sub-resource", "sub-resource"),
            ("/sub/one.js", "GET", "sub-resource", "sub-resource"),
            ("/sub/one-xhr", "GET", "sub-resource", "sub-resource"),
        ]
        for path, method, kind, identity in expected:
            line = self.wait_for_logged(path)[0]
            self.assertEqual((line["method"], line["kind"], line["identity"]), (method, kind, identity), path)
            if identity == "added":
                self.assertEqual(line["xid"], first_xid, path)
        self.assertEqual(self.requests_logged("/unmarked")[0]["message"], INVALID_XID_MESSAGE)
        for path in subresource_paths("one"):
            self.assertEqual(self.requests_logged(path)[0]["navigation"], self.requests_logged("/one")[0]["id"])
        # The hops stand under the link's navigation, and each says where it was sent on.
        link = self.requests_logged("/moved")[0]
        for path in ("/hop", "/form"):
            self.assertEqual(self.requests_logged(path)[0]["navigation"], link["id"])
        updates = wait_until(lambda: [l for l in self.lines() if l["event"] == "update" and l["id"] == link["id"]
                                      and l.get("redirectedTo")], 30, message="the redirect of /moved")
        self.assertEqual(updates[0]["redirectedTo"], self.server.url("/hop"))
        # Back made a request exactly when the log says so, with the XID of then.
        received = self.server.to("/unmarked")
        wait_until(lambda: len(self.requests_logged("/unmarked")) == len(received), 30, message="the log of Back")
        if len(received) == 2:
            back = self.requests_logged("/unmarked")[1]
            self.assertEqual((back["kind"], back["xid"]), ("back-forward", xid))
        self.assert_log_agrees_with_the_server()

    def test_the_requests_view_opens_beside_the_window_and_leaves_the_pane_as_it_was(self):
        self.server.page("/one", sample_page("one"))
        self.go_to("/one")
        self.wait_for_address("/one")
        screen, size = self.session.screen(), self.session.size()
        self.session.key("ctrl+shift+e")
        found = wait_until(lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^Requests - Quorlane Simulator$"], env=self.session.env,
            capture_output=True, text=True).stdout.split(), 20, 0.2, "the Requests window")
        self.assertEqual(len(found), 1)
        self.assertEqual(self.session.screen(), screen)
        self.assertEqual(self.session.size(), size)
        # The view lists what the log has.
        names = [n["name"] for n in self.session.tree()["nodes"]]
        self.assertTrue(any(self.server.url("/one") == name for name in names), names)
        self.wait_for_logged("/one")


class RequestLogRefusedTest(SimulatorTestCase.__base__):

    def test_a_log_that_cannot_be_written_is_refused_before_anything_starts(self):
        folder = tempfile.mkdtemp(prefix="quorlane-log-")
        self.addCleanup(shutil.rmtree, folder, True)
        for path in (folder, os.path.join(folder, "missing", "requests.jsonl")):
            result = subprocess.run([SIMULATOR, "--log", path, "http://127.0.0.1:9/"], capture_output=True, text=True,
                                    timeout=30, env=dict(os.environ, DISPLAY=""))
            self.assertEqual(result.returncode, 2, result.stderr)
            self.assertEqual(result.stdout, "")
            lines = result.stderr.splitlines()
            self.assertEqual(len(lines), 1, result.stderr)
            self.assertTrue(lines[0].startswith("quorlane-simulator: --log: \"%s\"" % path), lines[0])


class HarAtEndTest(SimulatorTestCase.__base__):
    """--har: the record written as the program ends, whichever way it is
    ended, over a file that was there; nothing written before then."""

    def test_the_har_file_holds_what_went_out_however_the_program_ends(self):
        ways = (("its window closed", lambda session: session.close_window()),
                ("SIGTERM", lambda session: session.app.send_signal(signal.SIGTERM)),
                ("SIGINT", lambda session: session.app.send_signal(signal.SIGINT)))
        for name, end in ways:
            with self.subTest(name):
                folder = tempfile.mkdtemp(prefix="quorlane-har-")
                self.addCleanup(shutil.rmtree, folder, True)
                path = os.path.join(folder, "requests.har")
                with open(path, "w") as old:
                    old.write("an earlier run's file")
                server = RecordingServer()
                self.addCleanup(server.close)
                server.page("/one", sample_page("one"))
                session = Session(args=["--har", path, server.url("/one")])
                self.addCleanup(session.close)
                for sub in subresource_paths("one"):
                    wait_until(lambda: server.to(sub), 30, message="a request to " + sub)
                with open(path) as unchanged:
                    self.assertEqual(unchanged.read(), "an earlier run's file", "written before the end")
                end(session)
                self.assertEqual(session.wait_exit(timeout=30), 0)
                output = session.output(tail=None)
                self.assertNotIn("--har", output)
                self.assertNotIn(CUT_SHORT, output)
                self.assertEqual(session.files_in_home(), sorted(HOME_FIXTURES))
                self.assert_har_agrees_with_the_server(path, server)

    def assert_har_agrees_with_the_server(self, path, server):
        checked = subprocess.run([SYSTEM_PYTHON, HAR_VALIDATOR, path], capture_output=True, text=True, timeout=60)
        self.assertEqual(checked.returncode, 0, checked.stderr)
        with open(path) as file:
            log = json.load(file)["log"]
        entries = {entry["request"]["url"]: entry for entry in log["entries"]}
        page = entries[server.url("/one")]
        received = server.to("/one")[0]
        headers = {h["name"]: h["value"] for h in page["request"]["headers"]}
        self.assertEqual(headers["X-XID"], received.header("X-XID"))
        self.assertEqual(headers["Accept-Language"], received.header("Accept-Language"))
        pages = {p["id"]: p for p in log["pages"]}
        self.assertEqual(pages[page["pageref"]]["title"], server.url("/one"))
        for sub in subresource_paths("one"):
            entry = entries[server.url(sub)]
            self.assertEqual(entry["pageref"], page["pageref"], sub)
            self.assertNotIn("X-XID", [h["name"] for h in entry["request"]["headers"]], sub)
            self.assertEqual(entry["response"]["statusText"], "", sub)


class HarRefusedTest(SimulatorTestCase.__base__):

    def run_refused(self, *args):
        result = subprocess.run([SIMULATOR] + list(args), capture_output=True, text=True, timeout=30,
                                env=dict(os.environ, DISPLAY=""))
        return result.returncode, result.stdout, result.stderr.splitlines()

    def test_a_har_file_that_cannot_be_written_is_refused_before_anything_starts(self):
        folder = tempfile.mkdtemp(prefix="quorlane-har-")
        self.addCleanup(shutil.rmtree, folder, True)
        a_file = os.path.join(folder, "file")
        with open(a_file, "w") as file:
            file.write("not a folder")
        for path in (folder, os.path.join(folder, "missing", "requests.har"), os.path.join(a_file, "requests.har")):
            code, out, lines = self.run_refused("--har", path, "http://127.0.0.1:9/")
            self.assertEqual((code, out, len(lines)), (2, "", 1), lines)
            self.assertTrue(lines[0].startswith('quorlane-simulator: --har: "%s" cannot be written: ' % path), lines[0])
        self.assertEqual(sorted(os.listdir(folder)), ["file"])

    def test_a_refused_start_leaves_the_har_file_there_as_it_was(self):
        folder = tempfile.mkdtemp(prefix="quorlane-har-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "requests.har")
        with open(path, "w") as old:
            old.write("an earlier run's file")
        for other, code in ((["--xid", "bad"], 2), (["--log", os.path.join(folder, "missing", "log")], 2),
                            ([], 1)):  # no display: the program cannot start
            result = self.run_refused("--har", path, *other)
            self.assertEqual(result[0], code, result)
            with open(path) as unchanged:
                self.assertEqual(unchanged.read(), "an earlier run's file", other)
            self.assertEqual(sorted(os.listdir(folder)), ["requests.har"], other)

