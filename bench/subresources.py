# SPDX-License-Identifier: GPL-3.0-or-later
"""A page of 2,000 sub-resources, as the Requests window and --log cost it.

Each round starts the simulator four times in turn under Xvfb: with the
Requests window closed, open, open with a search that matches nothing, and
closed with --log to a file; each round starts one further along that list
(A B C D, B C D A, ...), so that no variant always runs first. Each run follows a link to a page of 2,000
images, then follows links between two such pages three times more; a load
is timed from the click to the page's load event (which comes after its
last image), as the server hears of it. Beside that time, the processor
time the program's main thread spent meanwhile: the thread that decides
every request of the pane and runs the Requests window, whose time a busy
machine does not stretch as it stretches the load's. Prints the median of
the three later loads of each run, then each variant's median over the
rounds against the window closed, whose target is at most 1.05x.
Usage: subresources.py SIMULATOR [ROUNDS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import RecordingServer, start_xvfb, wait_until  # noqa: E402

IMAGES = 2000
LATER_LOADS = 3
TITLE = "Quorlane Simulator"
REQUESTS_TITLE = "Requests - Quorlane Simulator"
NO_MATCH = "zq-no-such-request"

START = """<html><body style="margin:0"><a href="/heavy-a" style="display:block;width:100%;height:60px">start</a>
<script>addEventListener('load', function() { fetch('/loaded?start'); });</script></body></html>"""

HEAVY = """<html><head><title>{name}</title></head><body style="margin:0">
<a href="{link}" style="display:block;width:100%;height:60px">{name}</a>
{images}
<script>addEventListener('load', function() {{ fetch('/loaded?{name}'); }});</script></body></html>"""

# A transparent GIF of one pixel: cheap to decode, as an SVG image is not.
PIXEL = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
         b"\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")


def pixel(handler):
    """The whole answer in one write: headers and body written apart would
    wait for the browser's delayed acknowledgement (Nagle's algorithm), tens
    of milliseconds an image, which would hide what the simulator costs."""
    handler.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nCache-Control: no-store\r\n"
                        b"Content-Length: %d\r\n\r\n%s" % (len(PIXEL), PIXEL))


def serve(server, loads):
    """The pages, the images, and the load events as the server hears them."""
    images = "\n".join('<img src="/px/%d" width="1" height="1">' % i for i in range(IMAGES))
    server.page("/start", START)
    server.page("/heavy-a", HEAVY.format(name="heavy-a", link="/heavy-b", images=images))
    server.page("/heavy-b", HEAVY.format(name="heavy-b", link="/heavy-a", images=images))
    for i in range(IMAGES):
        server.routes["/px/%d" % i] = pixel

    def loaded(handler):
        loads.append((handler.path.split("?", 1)[1], time.monotonic()))
        handler.respond(200, "text/plain", "")
    server.routes["/loaded"] = loaded


def main_thread_seconds(pid):
    """The processor time (user and system) the process's main thread has spent."""
    with open("/proc/%d/task/%d/stat" % (pid, pid)) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def one_run(simulator, display, variant):
    home = tempfile.mkdtemp(prefix="quorlane-bench-")
    env = dict(os.environ, DISPLAY=display, HOME=home, QTWEBENGINE_DISABLE_SANDBOX="1",
               QT_LOGGING_RULES="qt.webenginecontext.info=false", XDG_RUNTIME_DIR=home,
               XDG_CACHE_HOME=os.path.join(home, ".cache"))
    env.pop("QT_QPA_PLATFORM", None)
    server, loads = RecordingServer(), []
    serve(server, loads)

    def xdo(*args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=env, capture_output=True, text=True).stdout

    def shown(title):
        return wait_until(lambda: xdo("search", "--onlyvisible", "--name", "^%s$" % title).split(), 60, 0.01,
                          title)[0]

    def loaded(name, after):
        return [t for (n, t) in loads[after:] if n == name]

    argv = [simulator]
    if variant == "log":
        argv += ["--log", os.path.join(home, "requests.jsonl")]
    app = subprocess.Popen(argv + [server.url("/start")], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    try:
        window = shown(TITLE)
        wait_until(lambda: loaded("start", 0), 60, 0.01, "the first page")
        if variant in ("open", "search"):
            xdo("windowfocus", "--sync", window)
            xdo("key", "ctrl+shift+e")
            requests = shown(REQUESTS_TITLE)
            if variant == "search":
                # The list of scopes has the keys first, the search box next.
                xdo("windowfocus", "--sync", requests)
                xdo("key", "Tab")
                xdo("type", "--delay", "1", NO_MATCH)
        time.sleep(0.5)
        window = shown(TITLE)
        xdo("mousemove", "--window", window, 60, 30)
        times, cpu = [], []
        for to in ("heavy-a",) + ("heavy-b", "heavy-a") * 3:
            if len(times) > LATER_LOADS:
                break
            time.sleep(0.3)
            seen = len(loads)
            spent = main_thread_seconds(app.pid)
            clicked = time.monotonic()
            xdo("click", "1")
            wait_until(lambda: loaded(to, seen), 120, 0.005, "the page " + to)
            times.append(loaded(to, seen)[0] - clicked)
            cpu.append(main_thread_seconds(app.pid) - spent)
        images = len(server.to("/px/0"))
    finally:
        app.terminate()
        try:
            app.wait(30)
        except subprocess.TimeoutExpired:
            app.kill()
        server.close()
        shutil.rmtree(home, ignore_errors=True)
    # The first load of a run is the engine's first of such a page: the later ones show the steady cost.
    return {"first": times[0], "later": statistics.median(times[1:]), "cpu": statistics.median(cpu[1:]),
            "image requests": images}


def main():
    simulator = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    variants = ("closed", "open", "search", "log")
    # Wide enough for the Requests window beside the simulator's, clear of the pane.
    xvfb, display = start_xvfb("1600x900")
    results = {name: [] for name in variants}
    try:
        for i in range(rounds):
            for variant in variants[i % len(variants):] + variants[:i % len(variants)]:
                r = one_run(simulator, display, variant)
                results[variant].append(r)
                print("round %d %-7s first %6.0f ms  later %6.0f ms  main thread %6.0f ms  (%d loads of /px/0)" % (
                    i + 1, variant, r["first"] * 1000, r["later"] * 1000, r["cpu"] * 1000, r["image requests"]),
                    flush=True)
    finally:
        xvfb.terminate()

    for key, title in (("later", "load, click to load event"), ("cpu", "main thread's processor time per load")):
        print()
        closed = statistics.median(r[key] for r in results["closed"])
        print("page of %d sub-resources, %s, median of %d rounds (of each run's later loads):" % (
            IMAGES, title, rounds))
        for variant, label in (("closed", "Requests window closed"), ("open", "Requests window open"),
                               ("search", "open, a search matching nothing"), ("log", "--log to a file")):
            median = statistics.median(r[key] for r in results[variant])
            values = sorted(r[key] * 1000 for r in results[variant])
            print("  %-34s %6.0f ms  (runs %s)  %5.2fx the window closed (target <= 1.05x)" % (
                label, median * 1000, " ".join("%.0f" % v for v in values), median / closed))


if __name__ == "__main__":
    main()
