// SPDX-License-Identifier: GPL-3.0-or-later
// The browser control on the real engine against a loopback server: what
// reaches the wire for each kind of navigation.
#include "EngineFixture.h"

#include <QWebEnginePage>

namespace quorlane {
namespace {

using test::CountWithHeader;
using test::kXid;
using test::PageWithLink;
using test::WaitUntil;

// Each test gets a fresh loopback server, a browser pane and a host from the fixture; `announced`
// and `completed` record what the pane reported, and `errors` what it showed.
class WebBrowserEngineTest : public test::EngineFixture {};

// OpenPageLinkingTo loads /start through GO, so the one announcement and the one request both
// belong to that page.
TEST_F(WebBrowserEngineTest, GoSendsOneRequestWithTheBlockAndReportsCompletion)
{
    ASSERT_TRUE(OpenPageLinkingTo("/next"));
    ExpectOneRequestWithBlock("/start");
    EXPECT_EQ(host.address, server.Url("/start"));
    // GO's navigation is announced once, already carrying the block.
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_TRUE(announced[0].topLevel);
    // The block is the XID line, then the language line, each ending in CRLF; the order and the
    // trailing CRLF are both part of the expectation.
    EXPECT_EQ(announced[0].headers, "X-XID: 0123456789AB\r\nAccept-Language: en-us\r\n");
    EXPECT_TRUE(errors.All().empty());
}

TEST_F(WebBrowserEngineTest, GoToABareHostAddressIsAnnouncedWithTheBlock)
{
    server.Page("/", "<html><body>root</body></html>");
    // The origin has no path, while the request arrives at "/"; only one announcement is allowed,
    // so filling in the path must not produce a second navigation.
    host.address = server.Origin(); // no trailing slash
    RunGoCommand(host, *browser);
    ASSERT_TRUE(Loaded("/"));
    ExpectOneRequestWithBlock("/");
    EXPECT_EQ(announced.size(), 1u);
}

TEST_F(WebBrowserEngineTest, LinkClickIsReissuedAsOneRequestWithBlockAndReferrer)
{
    server.Page("/next", "<html><body>next</body></html>");
    ASSERT_TRUE(OpenPageLinkingTo("/next"));

    test::ClickElement(*browser, "link");
    ASSERT_TRUE(Loaded("/next"));
    ExpectOneRequestWithBlock("/next");
    // The re-issued request still names /start as its referrer, as the engine's own link
    // navigation would have.
    EXPECT_EQ(server.RequestsTo("/next")[0].Header("Referer"), server.Url("/start"));
    // The link's announcement came without headers, the re-issue with the block.
    ASSERT_EQ(announced.size(), 3u);
    // Announcements run in order: 0 is the GO to /start, 1 the click as the engine raised it, and
    // 2 the re-issue that carries the block.
    EXPECT_EQ(announced[1].headers, "");
    EXPECT_EQ(announced[2].headers, "X-XID: 0123456789AB\r\nAccept-Language: en-us\r\n");
    // The host's address follows the page that loaded, not the one GO asked for.
    EXPECT_EQ(host.address, server.Url("/next"));
}

TEST_F(WebBrowserEngineTest, ScriptNavigationCarriesTheBlock)
{
    server.Page("/start", "<html><body>start</body></html>");
    server.Page("/scripted", "<html><body>scripted</body></html>");
    Go("/start");
    ASSERT_TRUE(Loaded("/start"));
    // A navigation started by script, with no click and no GO, must still leave with the block.
    test::RunScript(*browser, "location.href = '/scripted'");
    ASSERT_TRUE(Loaded("/scripted"));
    ExpectOneRequestWithBlock("/scripted");
}

TEST_F(WebBrowserEngineTest, PageThatNavigatesByItselfCarriesTheBlock)
{
    // The page replaces itself after 10 ms with no user action, so /landed is reached by the page
    // alone and must still carry the block.
    server.Page("/self", "<html><body><script>setTimeout(function(){location.replace('/landed')}, 10)</script>"
                         "</body></html>");
    server.Page("/landed", "<html><body>landed</body></html>");
    Go("/self");
    ASSERT_TRUE(Loaded("/landed"));
    ExpectOneRequestWithBlock("/self");
    ExpectOneRequestWithBlock("/landed");
}

TEST_F(WebBrowserEngineTest, BothHopsOfARedirectCarryTheBlock)
{
    server.Redirect("/moved", "/target");
    server.Page("/target", "<html><body>target</body></html>");
    ASSERT_TRUE(OpenPageLinkingTo("/moved"));
    test::ClickElement(*browser, "link");
    ASSERT_TRUE(Loaded("/target"));
    ExpectOneRequestWithBlock("/moved");
    ExpectOneRequestWithBlock("/target");
    // After the redirect the host reports the target, not the address that was clicked.
    EXPECT_EQ(host.address, server.Url("/target"));
    // The hop is part of the link's navigation, not one of its own.
    EXPECT_EQ(announced.size(), 3u);
}

TEST_F(WebBrowserEngineTest, FormPostStaysOnePostWithItsBody)
{
    server.Page("/form", "<html><body><form id='f' method='post' action='/submit'>"
                         "<input name='q' value='hello world'><input name='n' value='2'></form></body></html>");
    server.Page("/submit", "<html><body>thanks</body></html>");
    Go("/form");
    ASSERT_TRUE(Loaded("/form"));
    test::RunScript(*browser, "document.getElementById('f').submit()");
    ASSERT_TRUE(Loaded("/submit"));
    ExpectOneRequestWithBlock("/submit", "en-us", "POST");
    const auto post = server.RequestsTo("/submit")[0];
    // The form body reaches the server url-encoded exactly as the engine built it, with the space
    // in "hello world" as '+', showing the POST was not replaced by a GET.
    EXPECT_EQ(post.body, "q=hello+world&n=2");
    // The Origin header survives, so the request keeps the form's origin.
    EXPECT_EQ(post.Header("Origin"), server.Origin());
}

TEST_F(WebBrowserEngineTest, NavigateWithPostDataSendsItsBytesUnchanged)
{
    server.Page("/posted", "<html><body>posted</body></html>");
    // The body holds a zero byte and bytes above 0x7F, which a text conversion would cut short or
    // change; the server must receive these seven bytes one for one.
    const ByteArray body = {'a', '=', 0xFF, 0x00, 0xC3, '&', 'b'};
    // The headers variant already holds the block, as a re-issue would pass it, and the request
    // must still carry it only once.
    Variant flags, target, post(body), headers(u"X-XID: 0123456789AB\r\nAccept-Language: en-us\r\n");
    ASSERT_EQ(browser->Navigate(WideFromNarrow(server.Url("/posted")), flags, target, post, headers), kS_OK);
    ASSERT_TRUE(Loaded("/posted"));
    ExpectOneRequestWithBlock("/posted", "en-us", "POST");
    EXPECT_EQ(server.RequestsTo("/posted")[0].body, std::string(body.begin(), body.end()));
}

TEST_F(WebBrowserEngineTest, BackAndForwardKeepTheHistoryAndCarryTheBlock)
{
    // Each path is copied, so every handler keeps its own path after the loop moves on.
    for (const std::string path : {"/one", "/two"}) {
        server.Handle(path, [path](const httplib::Request &, httplib::Response &response) {
            // no-store keeps both pages out of the HTTP cache, so a history step that does reach
            // the network makes a fresh request, which must carry the block.
            response.set_header("Cache-Control", "no-store");
            response.set_content(PageWithLink("/two", path), "text/html");
        });
    }
    Go("/one");
    ASSERT_TRUE(Loaded("/one"));
    test::ClickElement(*browser, "link");
    ASSERT_TRUE(Loaded("/two"));
    // Both clears come after the forward load, so the checks below see only what the history steps
    // caused.
    server.ClearRequests();
    completed.clear();

    ASSERT_EQ(browser->GoBack(), kS_OK);
    ASSERT_TRUE(Loaded("/one"));
    // Going back must not trim the forward entry; a reload-style re-issue would have replaced the
    // history.
    EXPECT_TRUE(browser->Page()->history()->canGoForward()); // the forward list survived
    ASSERT_EQ(browser->GoForward(), kS_OK);
    ASSERT_TRUE(Loaded("/two"));
    EXPECT_EQ(browser->Page()->history()->count(), 2);

    // The pages themselves; the engine may also ask again for a missing
    // icon, at any moment and without the block, as for any sub-resource.
    for (const std::string path : {"/one", "/two"}) {
        for (const auto &request : server.RequestsTo(path)) {
            EXPECT_EQ(request.Header("X-XID"), kXid) << request.path;
            EXPECT_EQ(request.Count("Accept-Language"), 1u) << request.path;
        }
    }
    // At most one request per page: a history step may be served without the network, but it must
    // never be sent twice.
    EXPECT_LE(server.RequestsTo("/one").size(), 1u);
    EXPECT_LE(server.RequestsTo("/two").size(), 1u);
}

TEST_F(WebBrowserEngineTest, HistoryStepWithoutAnEntryFails)
{
    // With no history, both steps return a negative code and leave a description for the caller.
    EXPECT_LT(browser->GoBack(), 0);
    EXPECT_FALSE(browser->ErrorDescription().empty());
    EXPECT_LT(browser->GoForward(), 0);
}

TEST_F(WebBrowserEngineTest, FramesImagesScriptsAndXhrNeverCarryTheXid)
{
    server.Page("/embedding",
                "<html><body><iframe src='/frame'></iframe><img src='/image.png'>"
                "<script src='/script.js'></script>"
                "<script>var x = new XMLHttpRequest(); x.open('GET', '/xhr'); x.send();"
                "fetch('/fetched');</script></body></html>");
    server.Page("/frame", "<html><body>frame<img src='/frame-image.png'></body></html>");
    server.Resource("/image.png", "not really a png", "image/png");
    server.Resource("/frame-image.png", "not really a png", "image/png");
    server.Resource("/script.js", "var loaded = 1;", "application/javascript");
    server.Resource("/xhr", "{}", "application/json");
    server.Resource("/fetched", "{}", "application/json");
    Go("/embedding");
    ASSERT_TRUE(Loaded("/embedding"));
    const std::vector<std::string> subresources = {"/frame", "/image.png", "/frame-image.png", "/script.js", "/xhr",
                                                   "/fetched"};
    // Frames, images, scripts, XHR and fetch load after the main page reports loaded, so the test
    // waits until the server has seen every one before checking their headers.
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(subresources.begin(), subresources.end(),
                           [&](const std::string &path) { return !server.RequestsTo(path).empty(); });
    }));
    ExpectOneRequestWithBlock("/embedding");
    for (const auto &path : subresources)
        EXPECT_EQ(CountWithHeader(server.RequestsTo(path), "X-XID"), 0u) << path;
    // The frame was announced as a frame, and went ahead untouched.
    EXPECT_TRUE(std::any_of(announced.begin(), announced.end(),
                            [&](const Announced &a) { return !a.topLevel && a.url == server.Url("/frame"); }));
}

TEST_F(WebBrowserEngineTest, LanguageChangeAppliesFromTheNextNavigation)
{
    server.Page("/next", "<html><body>next</body></html>");
    ASSERT_TRUE(OpenPageLinkingTo("/next"));
    // The tag changes after /start has gone out with en-us; only navigations that start later pick
    // up fr.
    host.tag = "fr";
    test::ClickElement(*browser, "link");
    ASSERT_TRUE(Loaded("/next"));
    ExpectOneRequestWithBlock("/start", "en-us");
    ExpectOneRequestWithBlock("/next", "fr");
}

TEST_F(WebBrowserEngineTest, InvalidXidOnGoSendsNothing)
{
    server.Page("/start", "<html></html>");
    host.xid = "0123456789AG";
    // 'G' is not a hexadecimal digit, so GO throws before anything is announced.
    EXPECT_THROW(Go("/start"), EXidError);
    // Anything sent would have been announced first.
    QTest::qWait(0);
    EXPECT_TRUE(announced.empty());
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(WebBrowserEngineTest, InvalidXidOnALinkShowsTheMessageAndTheNavigationGoesAheadWithoutTheBlock)
{
    server.Page("/next", "<html><body>next</body></html>");
    ASSERT_TRUE(OpenPageLinkingTo("/next"));
    // A twelve-character value that is mostly spaces is just as invalid; on a link the navigation
    // still happens, but without the block.
    host.xid = "ABC         ";
    test::ClickElement(*browser, "link");
    ASSERT_TRUE(Loaded("/next"));
    const auto requests = server.RequestsTo("/next");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].Has("X-XID"));
    // The message is queued to be shown later, outside the engine's callback, where a modal box
    // could block the engine.
    EXPECT_EQ(errors.shownLater, std::vector<std::string>{"XID must be a 12 hexadecimal character string!"});
    EXPECT_TRUE(errors.shown.empty()); // never a box inside the engine's callback
}

TEST_F(WebBrowserEngineTest, ACancelOnTheAnnouncementOrOnTheReissueKeepsTheNavigationOffTheWire)
{
    using Handler = decltype(beforeNavigate);
    // Cancels the first announcement of /blocked, so nothing is re-issued: GO plus the click makes
    // two announcements.
    const Handler cancelTheLink = [&](IDispatch *, Variant &URL, Variant &, Variant &, Variant &, Variant &,
                                      VARIANT_BOOL &Cancel) {
        if (VariantToText(URL).find("/blocked") != std::string::npos)
            Cancel = kVariantTrue;
    };
    const Handler cancelTheReissue = [&](IDispatch *pDisp, Variant &URL, Variant &Flags, Variant &TargetFrameName,
                                         Variant &PostData, Variant &Headers, VARIANT_BOOL &Cancel) {
        // Only the re-issue carries headers, since the click's own announcement has none; the
        // click is passed on to the normal interception, which re-issues it, and then the re-issue
        // is refused, making three announcements.
        if (!VariantToText(Headers).empty()) {
            Cancel = kVariantTrue; // the re-issued navigation is refused
            return;
        }
        InterceptBeforeNavigate(host, *browser, pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel);
    };
    struct Case {
        const char *name;
        Handler handler;
        std::size_t announcements; // GO to the start page, then the link's
    };
    const Case cases[] = {{"cancel on the link", cancelTheLink, 2}, {"cancel on the re-issue", cancelTheReissue, 3}};
    server.Page("/blocked", "<html></html>");
    server.Page("/after", "<html></html>");
    for (const auto &c : cases) {
        announced.clear();
        completed.clear();
        ASSERT_TRUE(OpenPageLinkingTo("/blocked")) << c.name;
        // Set after the start page loads, so the GO to /start goes through unhandled.
        beforeNavigate = c.handler;
        test::ClickElement(*browser, "link");
        ASSERT_TRUE(WaitUntil([&] { return announced.size() == c.announcements; })) << c.name;
        // Cleared before GO to /after, whose load gives the engine time to send /blocked if any
        // cancel had not held.
        beforeNavigate = nullptr;
        Go("/after");
        ASSERT_TRUE(Loaded("/after")) << c.name;
        EXPECT_TRUE(server.RequestsTo("/blocked").empty()) << c.name;
    }
}

TEST_F(WebBrowserEngineTest, NavigateRefusesAnEmptyAddressWithADescription)
{
    Variant flags, target, post, headers;
    // Both an empty address and one of spaces are refused with E_INVALIDARG.
    for (const WideString &address : {WideString(u""), WideString(u"   ")}) {
        EXPECT_EQ(browser->Navigate(address, flags, target, post, headers), kE_INVALIDARG);
        EXPECT_FALSE(browser->ErrorDescription().empty());
    }
    host.address = "";
    try {
        RunGoCommand(host, *browser);
        FAIL() << "GO with an empty address gave no error";
    } catch (const EOleException &e) {
        EXPECT_STREQ(e.what(), "No address was given");
    }
}

TEST_F(WebBrowserEngineTest, UnreachableServerShowsTheEnginesErrorPageAndReportsTheAddress)
{
    // A port nothing listens on: bind one, then let it go.
    std::string deadUrl;
    {
        test::TestHttpServer gone;
        deadUrl = gone.Url("/nothing");
    }
    host.address = deadUrl;
    RunGoCommand(host, *browser);
    // A failed load is still reported as completed under its own address, and no message is shown,
    // as errors stays empty.
    ASSERT_TRUE(WaitUntil([&] { return std::find(completed.begin(), completed.end(), deadUrl) != completed.end(); }));
    EXPECT_EQ(host.address, deadUrl);
    EXPECT_TRUE(errors.All().empty());
}

// After its first load the pane has the engine draw a few more frames of the
// page: the page notices nothing, and it is drawn on the colour it had.
TEST_F(WebBrowserEngineTest, TheFramesDrawnAfterTheFirstLoadLeaveThePageAsItWas)
{
    server.Page("/quiet", "<html><body>quiet<script>window.seen = [];"
                          "new MutationObserver(() => seen.push('mutation')).observe(document,"
                          " {attributes: true, childList: true, subtree: true, characterData: true});"
                          "for (const e of ['resize', 'scroll', 'visibilitychange', 'focus', 'blur', 'pagehide'])"
                          " addEventListener(e, () => seen.push(e), true);"
                          "matchMedia('(prefers-color-scheme: dark)').onchange = () => seen.push('scheme');"
                          "</script></body></html>");
    // The colour is taken before the first load, so the check below compares against the pane's
    // colour before any extra frames.
    const QColor base = browser->Page()->backgroundColor();
    Go("/quiet");
    ASSERT_TRUE(Loaded("/quiet"));
    QTest::qWait(600); // the extra frames come within a fifth of a second of the load
    // A loop held up by a loaded machine may still owe the last frame.
    EXPECT_TRUE(WaitUntil([&] { return browser->Page()->backgroundColor() == base; }));
    const auto corner = [&] {
        // A point two pixels in from the bottom-right corner, away from the page's text, shows the
        // background the page was drawn on.
        const QImage drawn = browser->grab().toImage();
        return drawn.pixelColor(drawn.width() - 2, drawn.height() - 2).rgb();
    };
    EXPECT_TRUE(WaitUntil([&] { return corner() == base.rgb(); })) << std::hex << corner();
    // An empty list means no mutation and no resize, scroll, visibility, focus, blur, pagehide or
    // colour-scheme event reached the page.
    EXPECT_EQ(test::RunScript(*browser, "seen.join(' ')").toString(), "");
}

// The engine starts after the pane is first painted; a navigation that comes
// before starts it at once and goes out as it would have.
class EngineNotYetStartedTest : public test::EngineFixture {
protected:
    // The pane is left unshown, so nothing paints it and the engine stays unstarted until a test
    // starts it.
    EngineNotYetStartedTest() { showBrowser = false; }
};

TEST_F(EngineNotYetStartedTest, GoBeforeTheEngineExistsStartsItAndSendsOneRequestWithTheBlock)
{
    server.Page("/first", "<html><body>first</body></html>");
    ASSERT_FALSE(browser->EngineStarted());
    Go("/first");
    // Go starts the engine at once instead of waiting for a paint.
    EXPECT_TRUE(browser->EngineStarted());
    ASSERT_TRUE(Loaded("/first"));
    ExpectOneRequestWithBlock("/first");
    EXPECT_TRUE(errors.All().empty());
}

TEST_F(EngineNotYetStartedTest, PaintingThePaneStartsTheEngineFromTheEventLoop)
{
    browser->show();
    // show() only schedules the start; it happens later in the event loop.
    EXPECT_FALSE(browser->EngineStarted()); // not inside show()
    // Nor has the hidden view made a page of its own (of the engine's default
    // profile), which would have started the engine all the same.
    EXPECT_TRUE(browser->findChildren<QWebEnginePage *>().isEmpty());
    ASSERT_TRUE(test::WaitUntil([&] { return browser->EngineStarted(); }));
}

} // namespace
} // namespace quorlane
