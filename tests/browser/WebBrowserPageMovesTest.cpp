// SPDX-License-Identifier: GPL-3.0-or-later
// A navigation ends where the engine commits its page, not where the page
// stops loading. A page that moves on by itself while it still loads (an
// image that streams, one that never ends) makes a navigation of its own,
// announced and requested with the block of that moment; a server's redirect
// hop keeps the block of the navigation it belongs to.
#include "EngineFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace quorlane {
namespace {

using test::kXid;
using test::WaitUntil;

constexpr char kNewXid[] = "FEDCBA987654";

enum class Reached { Typed, Link, Refresh, ScriptMove, FormPost };
enum class KeepsLoading { Nothing, SlowImage, EndlessImage };
enum class Moves { InlineScript, Timer, LocationReload, Refresh, LinkClick };

const char *Name(Reached r)
{
    switch (r) {
    case Reached::Typed: return "Typed";
    case Reached::Link: return "Link";
    case Reached::Refresh: return "Refresh";
    case Reached::ScriptMove: return "ScriptMove";
    case Reached::FormPost: return "FormPost";
    }
    return "";
}

const char *Name(KeepsLoading k)
{
    switch (k) {
    case KeepsLoading::Nothing: return "Nothing";
    case KeepsLoading::SlowImage: return "SlowImage";
    case KeepsLoading::EndlessImage: return "EndlessImage";
    }
    return "";
}

const char *Name(Moves m)
{
    switch (m) {
    case Moves::InlineScript: return "InlineScript";
    case Moves::Timer: return "Timer";
    case Moves::LocationReload: return "LocationReload";
    case Moves::Refresh: return "Refresh";
    case Moves::LinkClick: return "LinkClick";
    }
    return "";
}

void PrintTo(Reached r, std::ostream *out) { *out << Name(r); }
void PrintTo(KeepsLoading k, std::ostream *out) { *out << Name(k); }
void PrintTo(Moves m, std::ostream *out) { *out << Name(m); }

class PageMovesFixture : public test::EngineFixture {
protected:
    // Handlers that hold a response back return when the test ends.
    void TearDown() override { released = true; }

    // The page reports the subscriber its response was made for in #madeFor.
    static std::string MadeFor(const httplib::Request &request)
    {
        return "<p id='madeFor'>" + (request.has_header("X-XID") ? request.get_header_value("X-XID") : "none")
            + "</p>";
    }

    // Serves a cacheable page at path on server; its first response waits
    // until the gate opens and carries firstOnly, later ones do not.
    void ServeGated(test::TestHttpServer &on, const std::string &path, const std::string &firstOnly,
                    const std::string &always = "")
    {
        auto served = std::make_shared<std::atomic<int>>(0);
        on.Handle(path, [this, served, firstOnly, always](const httplib::Request &request,
                                                          httplib::Response &response) {
            const bool first = (*served)++ == 0;
            for (int i = 0; first && i < 600 && !gateOpen && !released; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            response.set_header("Cache-Control", "max-age=300");
            response.set_content("<html><body style='margin:0'>" + always + (first ? firstOnly : "")
                                     + MadeFor(request) + "</body></html>",
                                 "text/html; charset=utf-8");
        });
    }

    void ServeCacheable(test::TestHttpServer &on, const std::string &path, const std::string &markup = "")
    {
        on.Handle(path, [markup](const httplib::Request &request, httplib::Response &response) {
            response.set_header("Cache-Control", "max-age=300");
            response.set_content("<html><body style='margin:0'>" + markup + MadeFor(request) + "</body></html>",
                                 "text/html; charset=utf-8");
        });
    }

    // An image that sends a byte at a time: for about three seconds, or
    // until the test ends.
    void ServeStreamingImage(const std::string &path, bool endless)
    {
        server.Handle(path, [this, endless](const httplib::Request &, httplib::Response &response) {
            const auto start = std::chrono::steady_clock::now();
            response.set_chunked_content_provider("image/gif", [this, endless, start](size_t, httplib::DataSink &sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (released)
                    return false;
                if (!endless && std::chrono::steady_clock::now() - start > std::chrono::seconds(3)) {
                    sink.done();
                    return true;
                }
                return sink.write("G", 1);
            });
        });
    }

    std::string PageText(const QString &expression)
    {
        return test::RunScript(*browser, expression).toString().toStdString();
    }

    // The pane shows the page at path, made for the subscriber given
    // (whether or not it has finished loading).
    bool Shows(const std::string &path, const std::string &xid)
    {
        return WaitUntil([&] {
            return PageText("location.pathname + ' ' + (document.getElementById('madeFor') || {}).textContent")
                == path + " " + xid;
        });
    }

    // The announcements the engine made of a top-level navigation to path,
    // since the mark.
    std::size_t OwnAnnouncementsOf(const std::string &url, std::size_t since) const
    {
        std::size_t count = 0;
        for (std::size_t i = since; i < announced.size(); ++i)
            count += announced[i].topLevel && announced[i].url == url && announced[i].headers.empty() ? 1 : 0;
        return count;
    }

    std::atomic<bool> gateOpen{false};
    std::atomic<bool> released{false};
};

std::string Describe(const std::vector<test::RecordedRequest> &requests)
{
    std::string text = "requests seen:";
    for (const auto &r : requests)
        text += "\n  " + r.method + " " + r.path + (r.Has("X-XID") ? " X-XID " + r.Header("X-XID") : "");
    return text;
}

class PageMovesWhileLoading : public PageMovesFixture,
                              public ::testing::WithParamInterface<std::tuple<Reached, KeepsLoading, Moves>> {};

// The XID changes after the current page's request has gone out and before
// its answer: whatever moves the page on then goes out with the new one.
TEST_P(PageMovesWhileLoading, TheMoveIsAnnouncedOnceAndCarriesTheBlockOfItsMoment)
{
    const auto [reached, keepsLoading, moves] = GetParam();

    std::string loading;
    if (keepsLoading != KeepsLoading::Nothing) {
        ServeStreamingImage("/image.gif", keepsLoading == KeepsLoading::EndlessImage);
        loading = "<img src='/image.gif' width='8' height='8'>";
    }
    std::string move;
    std::string target = "/c";
    switch (moves) {
    case Moves::InlineScript: move = "<script>location.replace('/c')</script>"; break;
    case Moves::Timer: move = "<script>setTimeout(function () { location.replace('/c'); }, 300)</script>"; break;
    case Moves::LocationReload:
        move = "<script>location.reload()</script>";
        target = "/b";
        break;
    case Moves::Refresh: move = "<meta http-equiv='refresh' content='0; url=/c'>"; break;
    case Moves::LinkClick:
        move = "<a id='go' href='/c' onmousedown=\"document.documentElement.dataset.pressed = 'yes'\" "
               "style='display:block;height:60px'>go</a>";
        break;
    }
    ServeGated(server, "/b", loading + move);
    ServeCacheable(server, "/c");

    switch (reached) {
    case Reached::Typed: Go("/b"); break;
    case Reached::Link:
        ServeCacheable(server, "/a", "<a id='link' href='/b' style='display:block;height:60px'>b</a>");
        Go("/a");
        ASSERT_TRUE(Loaded("/a"));
        test::ClickElement(*browser, "link");
        break;
    case Reached::Refresh:
        ServeCacheable(server, "/a", "<meta http-equiv='refresh' content='0; url=/b'>");
        Go("/a");
        break;
    case Reached::ScriptMove:
        ServeCacheable(server, "/a", "<script>location.replace('/b')</script>");
        Go("/a");
        break;
    case Reached::FormPost:
        ServeCacheable(server, "/a",
                       "<form method='post' action='/b'><input type='hidden' name='q' value='1'>"
                       "<button id='send' style='display:block;width:100%;height:60px'>send</button></form>");
        Go("/a");
        ASSERT_TRUE(Loaded("/a"));
        test::ClickElement(*browser, "send");
        break;
    }
    ASSERT_TRUE(WaitUntil([&] { return !server.RequestsTo("/b").empty(); })) << Describe(server.Requests());
    ASSERT_EQ(server.RequestsTo("/b")[0].Header("X-XID"), kXid);

    host.xid = kNewXid;
    const std::size_t mark = announced.size();
    const std::size_t targetRequestsBefore = server.RequestsTo(target).size();
    gateOpen = true;
    if (moves == Moves::LinkClick) {
        // The engine drops a click that comes before the page's first frame,
        // which a page that is still loading may not have drawn yet: the
        // user clicks again until the link feels it.
        ASSERT_TRUE(WaitUntil([&] { return PageText("String(!!document.getElementById('go'))") == "true"; }));
        const auto pressed = [&] {
            return PageText("document.documentElement.dataset.pressed || ''") == "yes"
                || server.RequestsTo(target).size() > targetRequestsBefore;
        };
        for (int attempt = 0; attempt < 10 && !pressed(); ++attempt) {
            test::ClickElement(*browser, "go");
            WaitUntil(pressed, 1000);
        }
        ASSERT_TRUE(pressed()) << "no click reached the link";
    }

    ASSERT_TRUE(Shows(target, kNewXid)) << Describe(server.Requests());
    const auto toTarget = server.RequestsTo(target);
    ASSERT_EQ(toTarget.size(), targetRequestsBefore + 1) << Describe(server.Requests());
    const auto &request = toTarget.back();
    EXPECT_EQ(request.Count("X-XID"), 1u);
    EXPECT_EQ(request.Header("X-XID"), kNewXid);
    EXPECT_EQ(request.Header("Accept-Language"), "en-us");
    EXPECT_EQ(OwnAnnouncementsOf(server.Url(target), mark), 1u);
    for (const auto &r : server.RequestsTo("/image.gif"))
        EXPECT_FALSE(r.Has("X-XID"));
    EXPECT_TRUE(errors.All().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageMovesWhileLoading,
    ::testing::Combine(::testing::Values(Reached::Typed, Reached::Link, Reached::Refresh, Reached::ScriptMove,
                                         Reached::FormPost),
                       ::testing::Values(KeepsLoading::Nothing, KeepsLoading::SlowImage, KeepsLoading::EndlessImage),
                       ::testing::Values(Moves::InlineScript, Moves::Timer, Moves::LocationReload, Moves::Refresh,
                                         Moves::LinkClick)),
    [](const auto &param) {
        return std::string(Name(std::get<0>(param.param))) + "Then" + Name(std::get<1>(param.param)) + "Then"
            + Name(std::get<2>(param.param));
    });

// A server's redirect is a hop of the navigation it answers, however late it
// comes: the hop goes out with the block of that navigation, not the XID
// typed since, to this origin or another, and a 307 keeps the post.
TEST_F(PageMovesFixture, AServersRedirectAnsweredSlowlyKeepsItsNavigationsBlock)
{
    test::TestHttpServer other;
    struct Case {
        const char *name;
        int status;
        bool post;
        bool otherOrigin;
    };
    const Case cases[] = {
        {"302 to this origin", 302, false, false},
        {"302 to another origin", 302, false, true},
        {"307 post to this origin", 307, true, false},
        {"307 post to another origin", 307, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.xid = kXid;
        gateOpen = false;
        server.ClearRequests();
        other.ClearRequests();
        completed.clear();
        test::TestHttpServer &destination = c.otherOrigin ? other : server;
        const std::string location = destination.Url("/dest");
        const int status = c.status;
        server.Handle("/hop", [this, location, status](const httplib::Request &, httplib::Response &response) {
            for (int i = 0; i < 600 && !gateOpen && !released; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            response.status = status;
            response.set_header("Location", location);
        });
        destination.Handle("/dest", [](const httplib::Request &request, httplib::Response &response) {
            response.set_header("Cache-Control", "max-age=300");
            response.set_content("<html><body>" + request.method + " " + request.body + MadeFor(request)
                                     + "</body></html>",
                                 "text/html");
        });
        ServeCacheable(server, "/from",
                       c.post ? "<form method='post' action='/hop'><input type='hidden' name='q' value='1'>"
                                "<button id='go' style='display:block;width:100%;height:60px'>send</button></form>"
                              : "<a id='go' href='/hop' style='display:block;height:60px'>hop</a>");
        Go("/from");
        ASSERT_TRUE(Loaded("/from"));
        test::ClickElement(*browser, "go");
        ASSERT_TRUE(WaitUntil([&] { return !server.RequestsTo("/hop").empty(); }));
        host.xid = kNewXid;
        gateOpen = true;

        ASSERT_TRUE(Shows("/dest", kXid)) << Describe(destination.Requests());
        const auto hop = destination.RequestsTo("/dest");
        ASSERT_EQ(hop.size(), 1u);
        EXPECT_EQ(hop[0].Header("X-XID"), kXid);
        EXPECT_EQ(hop[0].Count("X-XID"), 1u);
        EXPECT_EQ(hop[0].method, c.post ? "POST" : "GET");
        EXPECT_EQ(hop[0].body, c.post ? "q=1" : "");
        EXPECT_EQ(server.RequestsTo("/hop")[0].Header("X-XID"), kXid);
    }
    EXPECT_TRUE(errors.All().empty());
}

} // namespace
} // namespace quorlane
