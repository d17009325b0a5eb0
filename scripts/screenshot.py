# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes docs/screenshot.png: the simulator under Xvfb with a page loaded that
shows the headers it received; and docs/requests.png: the Requests view
beside the window, after a typed page, a link through a redirect and Back.
Run through scripts/screenshot.sh."""
import html
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402


def welcome(handler):
    xid = html.escape(handler.headers.get("X-XID", "(none)"))
    language = html.escape(handler.headers.get("Accept-Language", "(none)"))
    page = """<html><head><meta name="viewport" content="width=device-width"></head>
<body style="margin:0;font-family:sans-serif;font-size:13px">
<div style="background:#036;color:white;padding:6px">Quorlane Mobile</div>
<div style="padding:6px">Welcome, subscriber<br><b>%s</b><br><br>Language: <b>%s</b>
<ul style="padding-left:16px"><li><a href="/">News</a></li><li><a href="/">Weather</a></li>
<li><a href="/">Account</a></li></ul></div></body></html>""" % (xid, language)
    handler.respond(200, "text/html; charset=utf-8", page)


def go_to(session, url):
    session.click(harness.ADDRESS)
    session.key("ctrl+a", "BackSpace")
    session.type(url)
    session.key("Return")
    harness.wait_until(lambda: url in session.texts(), 30, 0.3, url)


def geometry(session, window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=session.env,
                         capture_output=True, text=True, check=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def requests_view(session, server, output):
    """The Requests view beside the window: each request with the identity it
    carried or why none, a link's redirect hop under it, and the page on
    screen shown again from history (Back from a new window)."""
    news = harness.sample_page("news", link="/weather").replace('<a id="link"', '<a id="link" target="_blank"')
    server.page("/news", news)
    server.redirect("/weather", "/weather/today")
    server.page("/weather/today", harness.sample_page("today"))
    go_to(session, server.url("/news"))
    session.click_when_shown(harness.LINK, harness.LINK_COLOUR)
    harness.wait_until(lambda: server.url("/weather/today") in session.texts(), 30, 0.3, "the new window's page")
    session.click(harness.BACK)
    harness.wait_until(lambda: server.url("/news") in session.texts(), 30, 0.3, "Back")
    session.key("ctrl+shift+e")
    view = harness.wait_until(lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^Requests - Quorlane Simulator$"], env=session.env,
        capture_output=True, text=True).stdout.split(), 20, 0.2, "the Requests window")[0]
    session.xdo("windowsize", "--sync", view, 1020, 516)
    session.xdo("mousemove", "--window", view, 20, 112, "click", "1")  # unfolds the new window's row
    session.xdo("mousemove", 1270, 790)  # pointer out of the way
    subprocess.run(["sleep", "1"])
    boxes = [geometry(session, session.window), geometry(session, view)]
    left, top = min(b[0] for b in boxes), min(b[1] for b in boxes)
    right, bottom = max(b[0] + b[2] for b in boxes), max(b[1] + b[3] for b in boxes)
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (right - left, bottom - top, left, top),
                    "+repage", output], env=session.env, check=True)


def main(output, requests_output):
    server = harness.RecordingServer()
    server.routes["/"] = welcome
    # Room beside the window for the Requests view.
    session = harness.Session(screen="1280x800")
    try:
        session.resize(240, 516)  # a 240 x 320 handset screen
        harness.wait_until(lambda: session.screen() == (320, 240), 15, 0.3, "a 240 x 320 pane")
        session.click(harness.ADDRESS)
        session.key("ctrl+a", "BackSpace")
        session.type(server.url("/"))
        session.key("Return")
        harness.wait_until(lambda: server.url("/") in session.texts(), 30, 0.3, "the page")
        session.xdo("mousemove", "--window", session.window, 300, 300)  # pointer out of the way
        subprocess.run(["sleep", "1"])
        subprocess.run(["import", "-window", session.window, output], env=session.env, check=True)
        requests_view(session, server, requests_output)
    finally:
        session.close()
        server.close()


if __name__ == "__main__":
    harness.SIMULATOR = sys.argv[1]
    main(sys.argv[2], sys.argv[3])
