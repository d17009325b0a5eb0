# SPDX-License-Identifier: GPL-3.0-or-later
"""What the pane keeps as it follows many links: a chain of pages whose every
link opens a new window (a portal where each link says target="_blank"),
beside a chain of ordinary links, each clicked 200 times in one run of the
simulator under Xvfb. After 10, 50 and 200 clicks it prints the pages the
developer tools list, the program's processes and their resident memory
summed (RSS now, and the peak), and at the end the ratio of the two chains'
memory, whose target is at most 1.5.
Usage: windows.py SIMULATOR [CLICKS]
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import RecordingServer, start_xvfb, wait_until  # noqa: E402
from run import descendants, peak_rss_kib, summed_status_kib  # noqa: E402

PAGE = """<html><head><title>{name}</title></head><body style="margin:0">
<a href="{link}" {target} style="display:block;width:100%;height:60px">{name}</a>
<script>addEventListener('load', function() {{ fetch('/loaded?{name}'); }});</script></body></html>"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def chain(simulator, display, target, clicks, marks):
    home = tempfile.mkdtemp(prefix="quorlane-bench-")
    env = dict(os.environ, DISPLAY=display, HOME=home, QTWEBENGINE_DISABLE_SANDBOX="1", XDG_RUNTIME_DIR=home,
               XDG_CACHE_HOME=os.path.join(home, ".cache"))
    env.pop("QT_QPA_PLATFORM", None)
    server = RecordingServer()
    port = free_port()
    for i in range(clicks + 1):
        server.page("/p%d" % i, PAGE.format(name="p%d" % i, link="/p%d" % (i + 1), target=target))
    loaded = lambda i: any(r.path == "/loaded?p%d" % i for r in server.all_requests())  # noqa: E731
    app = subprocess.Popen([simulator, "--remote-debugging-port", str(port), server.url("/p0")], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    rows = []
    try:
        wait_until(lambda: loaded(0), 60, 0.01, "the first page")
        window = wait_until(lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^Quorlane Simulator$"], env=env,
            capture_output=True, text=True).stdout.split(), 30, 0.01, "the window")[0]
        subprocess.run(["xdotool", "mousemove", "--window", window, "60", "30"], env=env)
        for i in range(1, clicks + 1):
            # A press that comes before the new page's first frame is dropped: click again.
            wait_until(lambda: subprocess.run(["xdotool", "click", "1"], env=env) and
                       wait_until_quietly(lambda: loaded(i), 1.0), 60, 0, "page %d" % i)
            if i in marks:
                time.sleep(1.0)  # what the pane lets go of, it lets go of as the new window shows
                pids = descendants(app.pid)
                listed = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json" % port, timeout=10))
                pages = sum(1 for t in listed if t.get("type") == "page")
                rows.append((i, pages, len(pids), summed_status_kib(pids, "VmRSS:") / 1024.0,
                             peak_rss_kib(pids) / 1024.0))
    finally:
        app.terminate()
        try:
            app.wait(20)
        except subprocess.TimeoutExpired:
            app.kill()
        server.close()
        shutil.rmtree(home, ignore_errors=True)
    return rows


def wait_until_quietly(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.01)
    return False


def main():
    simulator = sys.argv[1]
    clicks = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    marks = [m for m in (10, 50, 200) if m <= clicks]
    xvfb, display = start_xvfb()
    try:
        results = {}
        for name, target in (("ordinary links", ""), ('target="_blank"', 'target="_blank"')):
            results[name] = chain(simulator, display, target, clicks, marks)
            for clicked, pages, processes, rss, peak in results[name]:
                print("%-16s after %3d clicks: %3d pages listed, %3d processes, RSS %6.0f MiB (peak %6.0f MiB)" % (
                    name, clicked, pages, processes, rss, peak))
        ordinary, blank = results["ordinary links"][-1], results['target="_blank"'][-1]
        print("memory after %d clicks, new windows against ordinary links: %.2fx (target <= 1.50x)" % (
            clicks, blank[3] / ordinary[3]))
    finally:
        xvfb.terminate()


if __name__ == "__main__":
    main()
