# SPDX-License-Identifier: GPL-3.0-or-later
"""The engine's developer tools on the pane (QTWEBENGINE_REMOTE_DEBUGGING):
the pane's page is listed, and what the tools fetch for themselves never
carries the subscriber's id, while a navigation they start is the pane's own."""
import base64
import json
import os
import socket
import struct
import unittest
import urllib.request

from harness import ADDRESS, SimulatorTestCase, sample_page, wait_until


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class DevToolsConnection:
    """The least of a WebSocket client that the DevTools protocol needs:
    masked text frames out, unfragmented text frames in."""

    def __init__(self, url):
        host_port, path = url[len("ws://"):].split("/", 1)
        host, port = host_port.split(":")
        self.sock = socket.create_connection((host, int(port)), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n"
                           % (path, host_port, key)).encode())
        reply = b""
        while b"\r\n\r\n" not in reply:
            reply += self.sock.recv(1)
        if b" 101 " not in reply.split(b"\r\n")[0]:
            raise AssertionError("no WebSocket upgrade: %r" % reply)
        self.next_id = 0

    def _exactly(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise AssertionError("the DevTools connection closed")
            data += chunk
        return data

    def _receive(self):
        first, second = self._exactly(2)
        length = second & 0x7F
        if length == 126:
            length = struct.unpack(">H", self._exactly(2))[0]
        elif length == 127:
            length = struct.unpack(">Q", self._exactly(8))[0]
        payload = self._exactly(length)
        return first & 0x0F, payload

    def call(self, method, **params):
        self.next_id += 1
        message = json.dumps({"id": self.next_id, "method": method, "params": params}).encode()
        mask = os.urandom(4)
        header = bytes([0x81])
        if len(message) < 126:
            header += bytes([0x80 | len(message)])
        else:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(message))
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(message)))
        while True:
            opcode, payload = self._receive()
            if opcode != 1:
                continue
            reply = json.loads(payload)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise AssertionError("%s failed: %s" % (method, reply["error"]))
                return reply["result"]

    def close(self):
        self.sock.close()


class InspectionTest(SimulatorTestCase):

    def setUp(self):
        self.port = free_port()
        previous = os.environ.get("QTWEBENGINE_REMOTE_DEBUGGING")
        os.environ["QTWEBENGINE_REMOTE_DEBUGGING"] = "127.0.0.1:%d" % self.port
        try:
            super().setUp()
        finally:
            if previous is None:
                del os.environ["QTWEBENGINE_REMOTE_DEBUGGING"]
            else:
                os.environ["QTWEBENGINE_REMOTE_DEBUGGING"] = previous

    def targets(self):
        with urllib.request.urlopen("http://127.0.0.1:%d/json" % self.port, timeout=10) as reply:
            return json.load(reply)

    def test_the_pane_is_listed_and_the_tools_own_requests_carry_no_xid(self):
        self.server.page("/inspected", sample_page("inspected"))
        self.server.resource("/source.map", "{}", "application/json")
        self.server.page("/via-tools", sample_page("via tools"))
        xid = self.xid()
        self.go_to("/inspected")
        self.wait_for_address("/inspected")
        page = wait_until(lambda: [t for t in self.targets() if t.get("url") == self.server.url("/inspected")],
                          15, 0.3, "the pane's page in the endpoint's list")[0]
        self.assertEqual(page["type"], "page")

        tools = DevToolsConnection(page["webSocketDebuggerUrl"])
        self.addCleanup(tools.close)
        frame = tools.call("Page.getFrameTree")["frameTree"]["frame"]["id"]
        tools.call("Network.enable")
        # What the tools load for themselves, as a source map.
        loaded = tools.call("Network.loadNetworkResource", frameId=frame, url=self.server.url("/source.map"),
                            options={"disableCache": True, "includeCredentials": False})
        self.assertTrue(loaded["resource"]["success"], loaded)
        fetched = self.wait_for_requests("/source.map")
        self.assertEqual(fetched[0].all("X-XID"), [])

        # A navigation the tools start is the pane's own: one request with the block.
        tools.call("Page.navigate", url=self.server.url("/via-tools"))
        self.wait_for_address("/via-tools")
        self.assert_one_request_with_block("/via-tools", xid)
        self.assertEqual(self.server.to("/inspected")[0].all("X-XID"), [xid])

    def test_whoever_reaches_the_port_cannot_open_the_users_files_in_the_pane(self):
        """The port is open to every account on the computer: the pane opens
        no file: address, whether the tools, a page or the user asks."""
        secret = os.path.join(self.session.home, "secret.html")
        with open(secret, "w") as file:
            file.write("<html><body>the user's secret</body></html>")
        self.saved_in_home = ("secret.html",)
        self.server.page("/inspected", "<html><body>inspected</body></html>")
        self.go_to("/inspected")
        self.wait_for_address("/inspected")
        page = wait_until(lambda: [t for t in self.targets() if t.get("url") == self.server.url("/inspected")],
                          15, 0.3, "the pane's page in the endpoint's list")[0]
        tools = DevToolsConnection(page["webSocketDebuggerUrl"])
        self.addCleanup(tools.close)

        def shown():
            return tools.call("Runtime.evaluate", expression="location.href + ' ' + document.body.innerText")[
                "result"]["value"]

        # (A page's own link to a file: address the engine refuses by itself.)
        for how in ("the tools", "typed"):
            with self.subTest(how):
                if how == "the tools":
                    tools.call("Page.navigate", url="file://" + secret)
                else:
                    self.session.click(ADDRESS)
                    self.session.key("ctrl+a", "BackSpace")
                    self.session.type("file://" + secret)
                    self.session.key("Return")
                texts = wait_until(lambda: [d for d in self.session.dialog_texts()
                                            if any("not opened in the pane" in t for t in d)], 30, 0.3,
                                   "the refusal")[0]
                self.assertTrue(any(secret in t for t in texts), texts)
                self.session.key("Return")
                wait_until(lambda: not self.session.dialog_texts(), 15, 0.3, "the message to close")
                self.assertEqual(shown(), self.server.url("/inspected") + " inspected")


if __name__ == "__main__":
    unittest.main()
