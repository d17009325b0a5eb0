// SPDX-License-Identifier: GPL-3.0-or-later
// The pane's record of its requests agrees with the wire: for each way a
// request goes out, the record's method, address and identity are what the
// loopback server received, and a withheld block names the reason expected.
#include "EngineFixture.h"
#include "RecordedRequests.h"

#include "browser/NoBlockNote.h"
#include "browser/RequestHar.h"
#include "browser/RequestLog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <ostream>

namespace quorlane {
namespace {

using test::kXid;
using test::WaitUntil;

class RequestLogEngineTest;

// What the record of the request to a path must say.
struct Expected {
    std::string path;
    std::string method;
    Identity identity;
    RequestKind kind;
};

struct LogCase {
    const char *name = "";
    std::map<std::string, std::string> pages{}; // path: HTML
    std::function<void(RequestLogEngineTest &)> steps = nullptr;
    std::vector<Expected> expected{};
};

void PrintTo(const LogCase &c, std::ostream *out) { *out << c.name; }

class RequestLogEngineTest : public test::EngineFixture, public ::testing::WithParamInterface<LogCase> {
public:
    using EngineFixture::browser;
    using EngineFixture::completed;
    using EngineFixture::Go;
    using EngineFixture::host;
    using EngineFixture::Loaded;
    using EngineFixture::save;
    using EngineFixture::server;

    void SetUp() override
    {
        EngineFixture::SetUp();
        // As the window does: a handler that fails says why its navigation has no block.
        beforeNavigate = [this](IDispatch *pDisp, Variant &URL, Variant &Flags, Variant &TargetFrameName,
                                Variant &PostData, Variant &Headers, VARIANT_BOOL &Cancel) {
            RunGuarded(errors, ReportTiming::Later, [&] {
                NotingWhyNoBlock(*browser, [&] {
                    InterceptBeforeNavigate(host, *browser, pDisp, URL, Flags, TargetFrameName, PostData, Headers,
                                            Cancel);
                });
            });
        };
        recorded.emplace(browser->Log());
    }

    std::vector<RequestRecord> RecordsTo(const std::string &path) const { return recorded->To(server.Url(path)); }
    RequestRecord Latest(const RequestRecord &record) const { return recorded->Latest(record); }

    bool Recorded(const std::string &path) const { return !RecordsTo(path).empty(); }

    // Every record of a request to the server agrees with what it received,
    // the n-th record of an address with the n-th request for it.
    void ExpectRecordsAgreeWithTheServer() const
    {
        std::map<std::string, std::size_t> seen;
        for (const RequestRecord &record : recorded->records) {
            if (record.url.host() != u"127.0.0.1" || record.url.port() != server.Port())
                continue;
            const std::string path = record.url.path(QUrl::FullyEncoded).toStdString()
                + (record.url.hasQuery() ? "?" + record.url.query(QUrl::FullyEncoded).toStdString() : "");
            // Recorded as it left the pane, it reaches the server a moment later.
            ASSERT_TRUE(WaitUntil([&] { return !server.RequestsTo(path).empty(); })) << path << " recorded, never received";
            const auto received = server.RequestsTo(path);
            const test::RecordedRequest &same = received[std::min(seen[path]++, received.size() - 1)];
            EXPECT_EQ(CarriesXid(record), same.Has("X-XID")) << path;
            EXPECT_EQ(record.method.toStdString(), same.method) << path;
            if (CarriesBlock(record)) {
                EXPECT_EQ(HeaderValue(record, "X-XID").toStdString(), same.Header("X-XID")) << path;
                EXPECT_EQ(HeaderValue(record, "Accept-Language").toStdString(), same.Header("Accept-Language"))
                    << path;
            }
        }
    }

    // Waits until the log says this path is on screen.
    bool OnScreenAt(const std::string &path)
    {
        return WaitUntil([&] { return !recorded->onScreen.empty() && recorded->onScreen.back().url.toString().toStdString() == server.Url(path); });
    }

    std::optional<test::RecordedRequests> recorded;
};

void ClickLink(RequestLogEngineTest &t, const std::string &landing)
{
    ASSERT_TRUE(t.Loaded("/start"));
    test::ClickElement(*t.browser, "link");
    ASSERT_TRUE(t.Loaded(landing));
}

const std::string kEmbedding = "<html><body><iframe src='/frame'></iframe><img src='/image.png'>"
                               "<script>fetch('/fetched');</script></body></html>";

const LogCase kCases[] = {
    {"typed",
     {{"/page", "<html><body>page</body></html>"}},
     [](RequestLogEngineTest &t) {
         t.Go("/page");
         ASSERT_TRUE(t.Loaded("/page"));
     },
     {{"/page", "GET", Identity::Added, RequestKind::Typed}}},
    {"link",
     {{"/start", test::PageWithLink("/next")}, {"/next", "<html><body>next</body></html>"}},
     [](RequestLogEngineTest &t) {
         t.Go("/start");
         ClickLink(t, "/next");
     },
     {{"/start", "GET", Identity::Added, RequestKind::Typed}, {"/next", "GET", Identity::Added, RequestKind::Link}}},
    {"form post",
     {{"/form", "<html><body><form id='f' method='post' action='/submit'><input name='q' value='1'></form></body></html>"},
      {"/submit", "<html><body>thanks</body></html>"}},
     [](RequestLogEngineTest &t) {
         t.Go("/form");
         ASSERT_TRUE(t.Loaded("/form"));
         test::RunScript(*t.browser, "document.getElementById('f').submit()");
         ASSERT_TRUE(t.Loaded("/submit"));
     },
     {{"/submit", "POST", Identity::Added, RequestKind::Form}}},
    {"302 chain",
     {{"/start", test::PageWithLink("/first")}, {"/last", "<html><body>last</body></html>"}},
     [](RequestLogEngineTest &t) {
         t.server.Redirect("/first", "/second");
         t.server.Redirect("/second", "/last");
         t.Go("/start");
         ClickLink(t, "/last");
     },
     {{"/first", "GET", Identity::Added, RequestKind::Link},
      {"/second", "GET", Identity::Added, RequestKind::RedirectHop},
      {"/last", "GET", Identity::Added, RequestKind::RedirectHop}}},
    {"frame, image and fetch",
     {{"/embedding", kEmbedding}, {"/frame", "<html><body>frame</body></html>"}},
     [](RequestLogEngineTest &t) {
         t.server.Resource("/image.png", "not really a png", "image/png");
         t.server.Resource("/fetched", "{}", "application/json");
         t.Go("/embedding");
         ASSERT_TRUE(t.Loaded("/embedding"));
         ASSERT_TRUE(WaitUntil([&] { return t.Recorded("/frame") && t.Recorded("/image.png") && t.Recorded("/fetched"); }));
     },
     {{"/embedding", "GET", Identity::Added, RequestKind::Typed},
      {"/frame", "GET", Identity::Frame, RequestKind::Frame},
      {"/image.png", "GET", Identity::SubResource, RequestKind::SubResource},
      {"/fetched", "GET", Identity::SubResource, RequestKind::SubResource}}},
    {"invalid XID on a link",
     {{"/start", test::PageWithLink("/next")}, {"/next", "<html><body>next</body></html>"}},
     [](RequestLogEngineTest &t) {
         t.Go("/start");
         ASSERT_TRUE(t.Loaded("/start"));
         t.host.xid = "ABC         ";
         test::ClickElement(*t.browser, "link");
         ASSERT_TRUE(t.Loaded("/next"));
     },
     {{"/next", "GET", Identity::InvalidXid, RequestKind::Link}}},
    {"saved link with an invalid XID",
     {{"/start", test::PageWithLink("/next")}, {"/next", "<html><body>next</body></html>"}},
     [](RequestLogEngineTest &t) {
         t.Go("/start");
         ASSERT_TRUE(t.Loaded("/start"));
         t.host.xid = "ABC         ";
         ASSERT_TRUE(test::SaveLinkFromPanesMenu(*t.browser, QPoint(40, 30)));
         ASSERT_TRUE(WaitUntil([&] { return !t.save.proposed.empty(); }));
     },
     {{"/next", "GET", Identity::InvalidXid, RequestKind::SavedLink}}},
    {"back",
     {{"/start", test::PageWithLink("/next")}, {"/next", "<html><body>next</body></html>"}},
     [](RequestLogEngineTest &t) {
         t.Go("/start");
         ClickLink(t, "/next");
         t.completed.clear();
         ASSERT_EQ(t.browser->GoBack(), kS_OK);
         ASSERT_TRUE(t.Loaded("/start"));
     },
     {{"/start", "GET", Identity::Added, RequestKind::Typed}, {"/start", "GET", Identity::Added, RequestKind::BackForward}}},
    {"new window",
     {{"/start", "<html><body style='margin:0'><a id='link' href='/opened' target='_blank' "
                 "style='display:block;width:150px;height:60px'>open</a></body></html>"},
      {"/opened", "<html><body>opened</body></html>"}},
     [](RequestLogEngineTest &t) {
         t.Go("/start");
         ClickLink(t, "/opened");
     },
     {{"/opened", "GET", Identity::Added, RequestKind::NewWindow}}},
};

class RequestLogCases : public RequestLogEngineTest {};

TEST_P(RequestLogCases, TheRecordAgreesWithWhatTheServerReceived)
{
    const LogCase &c = GetParam();
    for (const auto &[path, html] : c.pages)
        server.Page(path, html);
    c.steps(*this);
    ASSERT_FALSE(HasFatalFailure());
    // Everything sent so far has been handed on.
    QTest::qWait(0);
    std::map<std::string, std::size_t> seen;
    for (const Expected &e : c.expected) {
        const auto found = RecordsTo(e.path);
        const std::size_t nth = seen[e.path]++;
        ASSERT_GT(found.size(), nth) << e.path;
        const RequestRecord &record = found[nth];
        EXPECT_EQ(record.method.toStdString(), e.method) << e.path;
        EXPECT_EQ(IdentityName(record.identity), IdentityName(e.identity)) << e.path;
        EXPECT_EQ(KindName(record.kind), KindName(e.kind)) << e.path;
        if (e.identity == Identity::Added) {
            EXPECT_EQ(HeaderValue(record, "X-XID").toStdString(), kXid) << e.path;
        }
        if (e.identity == Identity::InvalidXid) {
            EXPECT_EQ(record.message.toStdString(), kXidErrorMessage) << e.path;
        }
    }
    ExpectRecordsAgreeWithTheServer();
}

INSTANTIATE_TEST_SUITE_P(Paths, RequestLogCases, ::testing::ValuesIn(kCases),
                         [](const auto &instance) {
                             std::string name = instance.param.name;
                             std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

// Hops stand under the navigation they belong to, and each names where it
// was sent on; the page's frame and sub-resources stand under it too.
TEST_F(RequestLogEngineTest, HopsAndSubResourcesStandUnderTheirNavigation)
{
    server.Redirect("/moved", "/embedding");
    server.Page("/embedding", kEmbedding);
    server.Page("/frame", "<html><body>frame</body></html>");
    Go("/moved");
    ASSERT_TRUE(Loaded("/embedding"));
    ASSERT_TRUE(WaitUntil([&] { return Recorded("/frame") && Recorded("/fetched"); }));
    const RequestRecord moved = RecordsTo("/moved").at(0);
    EXPECT_EQ(moved.navigation, moved.id);
    EXPECT_EQ(Latest(moved).outcome, RequestOutcome::Redirected);
    EXPECT_EQ(Latest(moved).redirectedTo.toString().toStdString(), server.Url("/embedding"));
    for (const std::string path : {"/embedding", "/frame", "/fetched"})
        EXPECT_EQ(RecordsTo(path).at(0).navigation, moved.id) << path;
}

// The engine reports the status of a top-level response as its load ends.
TEST_F(RequestLogEngineTest, TheStatusOfAPageIsRecordedAsTheEngineReportsIt)
{
    server.Handle("/missing", [](const httplib::Request &, httplib::Response &response) {
        response.status = 404;
        response.set_content("<html><body>gone</body></html>", "text/html");
    });
    Go("/missing");
    ASSERT_TRUE(WaitUntil([&] { return Recorded("/missing") && Latest(RecordsTo("/missing").at(0)).status != 0; }));
    EXPECT_EQ(Latest(RecordsTo("/missing").at(0)).status, 404);
}

TEST_F(RequestLogEngineTest, ADownloadIsRecordedAsOne)
{
    server.Page("/start", test::PageWithLink("/file.bin"));
    server.Handle("/file.bin", [](const httplib::Request &, httplib::Response &response) {
        response.set_header("Content-Disposition", "attachment; filename=\"file.bin\"");
        response.set_content("data", "application/octet-stream");
    });
    Go("/start");
    ASSERT_TRUE(Loaded("/start"));
    test::ClickElement(*browser, "link");
    ASSERT_TRUE(WaitUntil([&] { return !save.proposed.empty(); }));
    ASSERT_TRUE(WaitUntil([&] { return Recorded("/file.bin"); }));
    ASSERT_TRUE(WaitUntil([&] { return Latest(RecordsTo("/file.bin").at(0)).outcome == RequestOutcome::Download; }));
    EXPECT_TRUE(CarriesBlock(RecordsTo("/file.bin").at(0)));
    ExpectRecordsAgreeWithTheServer();
}

// The HAR file of what the pane sent holds the HAR 1.2 structure, and its
// entries carry X-XID where the requests did, and only there.
TEST_F(RequestLogEngineTest, TheHarOfTheRequestsHoldsTheHar12StructureAndTheXidWhereItWasSent)
{
    server.Redirect("/moved", "/embedding");
    server.Page("/embedding", kEmbedding);
    server.Page("/frame", "<html><body>frame</body></html>");
    Go("/moved?x=1");
    ASSERT_TRUE(Loaded("/embedding"));
    ASSERT_TRUE(WaitUntil([&] { return Recorded("/frame") && Recorded("/fetched") && Recorded("/image.png"); }));
    QTest::qWait(0);

    std::vector<RequestRecord> latest;
    for (const RequestRecord &record : recorded->records)
        latest.push_back(Latest(record));
    const QJsonDocument har = HarOf(latest, QDateTime::currentDateTimeUtc(), 3, QStringLiteral("1.0"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("requests.har")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(har.toJson());
    file.close();
    QProcess validator;
    validator.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(QUORLANE_HAR_VALIDATOR), file.fileName()});
    ASSERT_TRUE(validator.waitForFinished(60000));
    EXPECT_EQ(validator.exitCode(), 0) << validator.readAllStandardError().toStdString();

    const QJsonArray entries = har.object()[u"log"][u"entries"].toArray();
    ASSERT_EQ(entries.size(), static_cast<qsizetype>(latest.size()));
    for (const QJsonValue entry : entries) {
        const QJsonObject request = entry[u"request"].toObject();
        const QUrl url(request[u"url"].toString());
        const auto received = server.RequestsTo(url.path().toStdString() + (url.hasQuery() ? "?" + url.query().toStdString() : ""));
        if (url.port() != server.Port())
            continue;
        ASSERT_FALSE(received.empty()) << url.toString().toStdString();
        const QJsonArray headers = request[u"headers"].toArray();
        const bool xidInHar = std::any_of(headers.begin(), headers.end(), [](const QJsonValue &h) {
            return h[u"name"].toString() == u"X-XID" && h[u"value"].toString() == QLatin1String(kXid);
        });
        EXPECT_EQ(xidInHar, received.front().Has("X-XID")) << url.toString().toStdString();
        EXPECT_EQ(request[u"method"].toString().toStdString(), received.front().method);
    }
    EXPECT_EQ(har.object()[u"log"][u"_droppedRequests"].toInt(), 3);
}

// The page on screen is the answer to the request that went out for it,
// with the XID of that moment. A window kept out of sight (frozen: a
// window.open window and its opener keep their ties) and shown again by
// Back or Forward is shown without a request, and is said to be the one
// made for the XID of its own request, not for the XID the fields hold
// now. A window let go of (a target="_blank" link's opener: no ties) is
// asked for again when shown, with the XID of now, and is the answer to that.
TEST_F(RequestLogEngineTest, ThePageOnScreenIsTheAnswerToItsRequestOrAKeptWindowShownAgain)
{
    constexpr char kOtherXid[] = "BA9876543210";
    server.Page("/plain", "<html><body style='margin:0'><a id='link' href='/next' target='_blank' "
                          "style='display:block;width:150px;height:60px'>next</a></body></html>");
    server.Page("/next", "<html><body>next</body></html>");
    Go("/plain");
    ASSERT_TRUE(Loaded("/plain"));
    const QWebEnginePage *plain = browser->Page();
    test::ClickElement(*browser, "link");
    ASSERT_TRUE(Loaded("/next"));
    ASSERT_TRUE(WaitUntil([&] { return plain->lifecycleState() == QWebEnginePage::LifecycleState::Discarded; }));
    host.xid = kOtherXid;
    const std::size_t shownBefore = recorded->onScreen.size();
    ASSERT_EQ(browser->GoBack(), kS_OK);
    ASSERT_TRUE(WaitUntil([&] { return RecordsTo("/plain").size() == 2; }));
    ASSERT_TRUE(OnScreenAt("/plain"));
    EXPECT_EQ(server.RequestsTo("/plain").size(), 2u);
    for (std::size_t i = shownBefore; i < recorded->onScreen.size(); ++i)
        EXPECT_FALSE(recorded->onScreen[i].fromHistory) << recorded->onScreen[i].url.toString().toStdString();
    EXPECT_EQ(recorded->onScreen.back().madeBy.id, RecordsTo("/plain").at(1).id);
    EXPECT_EQ(HeaderValue(recorded->onScreen.back().madeBy, "X-XID").toStdString(), kOtherXid);
    host.xid = kXid;
    recorded->onScreen.clear();

    server.Page("/start", "<html><body style='margin:0'><button id='link' onclick=\"window.open('/opened')\" "
                          "style='display:block;width:150px;height:60px'>open</button></body></html>");
    server.Page("/opened", "<html><body>opened</body></html>");
    Go("/start");
    ASSERT_TRUE(Loaded("/start"));
    ASSERT_TRUE(OnScreenAt("/start"));
    const RequestRecord start = RecordsTo("/start").at(0);
    EXPECT_FALSE(recorded->onScreen.back().fromHistory);
    EXPECT_EQ(recorded->onScreen.back().madeBy.id, start.id);
    EXPECT_EQ(HeaderValue(recorded->onScreen.back().madeBy, "X-XID").toStdString(), kXid);

    host.xid = kOtherXid;
    test::ClickElement(*browser, "link");
    ASSERT_TRUE(Loaded("/opened"));
    ASSERT_TRUE(OnScreenAt("/opened"));
    const RequestRecord opened = RecordsTo("/opened").at(0);
    EXPECT_FALSE(recorded->onScreen.back().fromHistory);
    EXPECT_EQ(recorded->onScreen.back().madeBy.id, opened.id);
    EXPECT_EQ(recorded->onScreen.back().madeBy.kind, RequestKind::NewWindow);
    EXPECT_EQ(HeaderValue(recorded->onScreen.back().madeBy, "X-XID").toStdString(), kOtherXid);
    EXPECT_NE(recorded->onScreen.back().page, recorded->onScreen.front().page);

    ASSERT_EQ(browser->GoBack(), kS_OK);
    ASSERT_TRUE(OnScreenAt("/start"));
    EXPECT_TRUE(recorded->onScreen.back().fromHistory);
    EXPECT_EQ(recorded->onScreen.back().madeBy.id, start.id);
    EXPECT_EQ(recorded->onScreen.back().page, recorded->onScreen.front().page);
    EXPECT_EQ(HeaderValue(recorded->onScreen.back().madeBy, "X-XID").toStdString(), kXid);
    host.xid = kXid;
    ASSERT_EQ(browser->GoForward(), kS_OK);
    ASSERT_TRUE(OnScreenAt("/opened"));
    EXPECT_TRUE(recorded->onScreen.back().fromHistory);
    EXPECT_EQ(recorded->onScreen.back().madeBy.id, opened.id);
    EXPECT_EQ(HeaderValue(recorded->onScreen.back().madeBy, "X-XID").toStdString(), kOtherXid);
    // Nothing went out for either: the server saw each once, the record too.
    EXPECT_EQ(server.RequestsTo("/start").size(), 1u);
    EXPECT_EQ(RecordsTo("/start").size(), 1u);
    EXPECT_EQ(server.RequestsTo("/opened").size(), 1u);
    EXPECT_EQ(RecordsTo("/opened").size(), 1u);

    ExpectRecordsAgreeWithTheServer();
}

// Back in one window: the step's request goes out of the pane with the XID
// of that moment. Where the server answers it, the page on screen is its
// answer; where the engine answers it from its cache, the server sees
// nothing and the page is said to be shown again from history, made for
// the XID of the request that first made it.
TEST_F(RequestLogEngineTest, APageSteppedBackToIsTheServersAnswerOrSaysItCameFromHistory)
{
    constexpr char kOtherXid[] = "BA9876543210";
    server.Page("/start", test::PageWithLink("/next"));
    server.Page("/next", "<html><body>next</body></html>");
    Go("/start");
    ClickLink(*this, "/next");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(OnScreenAt("/next"));

    host.xid = kOtherXid;
    completed.clear();
    ASSERT_EQ(browser->GoBack(), kS_OK);
    ASSERT_TRUE(Loaded("/start"));
    ASSERT_TRUE(OnScreenAt("/start"));
    const PageOnScreen shown = recorded->onScreen.back();
    const auto steps = RecordsTo("/start");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps.back().kind, RequestKind::BackForward);
    EXPECT_EQ(HeaderValue(steps.back(), "X-XID").toStdString(), kOtherXid);
    const auto received = server.RequestsTo("/start");
    if (received.size() == 2) {
        EXPECT_FALSE(shown.fromHistory);
        EXPECT_EQ(shown.madeBy.id, steps.back().id);
        EXPECT_EQ(received.back().Header("X-XID"), kOtherXid);
    } else {
        ASSERT_EQ(received.size(), 1u);
        EXPECT_TRUE(shown.fromHistory);
        EXPECT_EQ(shown.madeBy.id, steps.front().id);
        EXPECT_EQ(HeaderValue(shown.madeBy, "X-XID").toStdString(), kXid);
        EXPECT_EQ(received.front().Header("X-XID"), kXid);
    }
}

} // namespace
} // namespace quorlane
