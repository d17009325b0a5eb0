// What real services do in the pane: new windows, same-page address changes,
// downloads, logins, certificate warnings and permission requests, each on
// the real engine against a loopback server, with the identity rules kept.
#include "EngineFixture.h"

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

} // namespace
} // namespace quorlane
