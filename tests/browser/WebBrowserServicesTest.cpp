// What real services do in the pane: new windows, same-page address changes,
// downloads, logins, certificate warnings and permission requests, each on
// the real engine against a loopback server, with the identity rules kept.
#include "EngineFixture.h"

#include "browser/EnginePage.h"

#include <QWebEnginePage>

namespace quorlane {
namespace {

using test::kXid;
using test::WaitUntil;

class WebBrowserServicesTest : public test::EngineFixture {};

// A #fragment change and history.pushState / replaceState move the address
// without a request: the address box follows, nothing is announced.
TEST_F(WebBrowserServicesTest, SamePageAddressChangesAreReportedWithoutARequest)
{
    server.Page("/app", "<html><body><p id='top'>app</p><p id='part'>part</p></body></html>");
    Go("/app");
    ASSERT_TRUE(Loaded("/app"));
    struct Case {
        const char *script;
        std::string address;
    };
    const Case cases[] = {
        {"location.hash = 'part'", server.Url("/app#part")},
        {"history.pushState({}, '', '/app/basket')", server.Url("/app/basket")},
        {"history.replaceState({}, '', '/app/checkout?step=2')", server.Url("/app/checkout?step=2")},
    };
    for (const Case &c : cases) {
        const std::size_t announcedBefore = announced.size();
        test::RunScript(*browser, QString::fromLatin1(c.script));
        ASSERT_TRUE(WaitUntil([&] { return host.address == c.address; })) << c.script << " " << host.address;
        EXPECT_EQ(announced.size(), announcedBefore) << c.script;
    }
    for (const auto &request : server.Requests())
        EXPECT_TRUE(request.path == "/app" || request.path == "/favicon.ico") << request.path;
    EXPECT_EQ(server.RequestsTo("/app").size(), 1u);
    EXPECT_TRUE(errors.All().empty());
}

// A page asking for a new window, by link or by script on a click: the
// address opens in the pane as a top-level navigation, announced, one
// request with the block and the opener as referrer, Back to the opener.
TEST_F(WebBrowserServicesTest, NewWindowRequestsOpenInThePane)
{
    struct Case {
        const char *name;
        std::string opener;
    };
    const Case cases[] = {
        {"window.open on a click",
         "<button id='go' onclick=\"window.open('/opened')\" style='display:block;height:60px'>x</button>"},
        {"link with target _blank", "<a id='go' target='_blank' href='/opened' style='display:block;height:60px'>x</a>"},
    };
    for (const Case &c : cases) {
        server.ClearRequests();
        completed.clear();
        server.Page("/opener", "<html><body style='margin:0'>" + c.opener + "</body></html>");
        server.Page("/opened", "<html><body>opened</body></html>");
        Go("/opener");
        ASSERT_TRUE(Loaded("/opener")) << c.name;
        completed.clear();
        test::ClickElement(*browser, "go");
        ASSERT_TRUE(Loaded("/opened")) << c.name;
        ExpectOneRequestWithBlock("/opened");
        EXPECT_EQ(server.RequestsTo("/opened")[0].Header("Referer"), server.Url("/opener")) << c.name;
        EXPECT_TRUE(std::any_of(announced.begin(), announced.end(),
                                [&](const Announced &a) { return a.url == server.Url("/opened") && a.topLevel; }))
            << c.name;

        ASSERT_EQ(browser->GoBack(), kS_OK) << c.name;
        ASSERT_TRUE(WaitUntil([&] { return host.address == server.Url("/opener"); })) << c.name;
    }
    EXPECT_TRUE(errors.All().empty());
}

// Windows no user asked for, and blank windows a script would fill, are
// refused: the page goes on, nothing is requested, nothing breaks.
TEST_F(WebBrowserServicesTest, PopupsWithoutAUserActionAndScriptFilledWindowsAreRefused)
{
    server.Page("/opener", "<html><body style='margin:0'><button id='blank' style='display:block;height:60px' "
                           "onclick=\"var w = window.open('about:blank'); if (w) w.document.write('hi');\">x</button>"
                           "</body></html>");
    server.Page("/popup", "<html><body>popup</body></html>");
    Go("/opener");
    ASSERT_TRUE(Loaded("/opener"));
    test::RunScript(*browser, "window.open('/popup'); 1");
    test::ClickElement(*browser, "blank");
    QTest::qWait(1500);
    EXPECT_TRUE(server.RequestsTo("/popup").empty());
    EXPECT_EQ(browser->Page()->url().toString().toStdString(), server.Url("/opener"));
    EXPECT_EQ(test::RunScript(*browser, "document.body.innerText.trim()").toString(), "x");
}

TEST(NewWindowRuleTest, FollowsOnlyUserRequestedDocumentAddresses)
{
    struct Case {
        const char *url;
        bool userInitiated;
        bool follows;
    };
    const Case cases[] = {
        {"http://service.test/next", true, true},  {"https://service.test/next", true, true},
        {"http://service.test/next", false, false}, {"about:blank", true, false},
        {"javascript:alert(1)", true, false},       {"", true, false},
        {"data:text/html,hi", true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FollowsNewWindowRequest(QUrl(QString::fromLatin1(c.url)), c.userInitiated), c.follows) << c.url;
}

} // namespace
} // namespace quorlane
