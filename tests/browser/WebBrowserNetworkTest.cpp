// SPDX-License-Identifier: GPL-3.0-or-later
// The network the handset is on, on the real engine: which top-level
// requests reach the server with the subscriber's id, over http and https,
// through a redirect from one to the other and in a new window. The
// language goes with every one of them; frames carry neither.
#include "EngineFixture.h"

#include <ostream>

namespace quorlane {
namespace {

using test::kXid;

// Whether each top-level request carries the id on the network.
struct NetworkCase {
    Network network;
    bool httpPage, httpsPage, redirectFromHttp, redirectedToHttps, newWindow;
};

void PrintTo(const NetworkCase &c, std::ostream *out) { *out << NetworkName(c.network); }

const test::TestHttpServer::Tls &Certificate()
{
    static const test::SelfSignedCertificate certificate; // made at first use, never stored
    return certificate.Files();
}

class NetworkCases : public test::EngineFixture, public ::testing::WithParamInterface<NetworkCase> {
protected:
    NetworkCases() : secure(&Certificate()) { certificate.answer = true; }

    // The one request to path on that server: with the id it names, or none.
    static std::string XidSent(const test::TestHttpServer &to, const std::string &path, const std::string &tag)
    {
        const auto requests = to.RequestsTo(path);
        EXPECT_EQ(requests.size(), 1u) << path;
        if (requests.empty())
            return "no request";
        EXPECT_EQ(requests[0].Count("Accept-Language"), 1u) << path;
        EXPECT_EQ(requests[0].Header("Accept-Language"), tag) << path;
        EXPECT_LE(requests[0].Count("X-XID"), 1u) << path;
        return requests[0].Has("X-XID") ? requests[0].Header("X-XID") : "none";
    }

    static std::string Expected(bool carries) { return carries ? kXid : "none"; }

    test::TestHttpServer secure;
};

TEST_P(NetworkCases, OnlyTheRequestsACarrierCouldReadCarryTheId)
{
    const NetworkCase &c = GetParam();
    browser->SetNetwork(c.network);
    host.tag = "fr-be";
    const std::string frame = "<iframe src='/frame'></iframe>";
    server.Page("/page", "<a id='open' target='_blank' href='/opened' style='display:block;height:60px'>open</a>"
                             + frame);
    server.Page("/frame", "frame");
    server.Page("/opened", "opened");
    server.Redirect("/hop", secure.Url("/landed"));
    secure.Page("/secure", "<iframe src='/secure-frame'></iframe>");
    secure.Page("/secure-frame", "frame");
    secure.Page("/landed", "landed");

    Go("/page");
    ASSERT_TRUE(Loaded("/page"));
    ASSERT_TRUE(test::WaitUntil([&] { return !server.RequestsTo("/frame").empty(); }));
    GoTo(secure.Url("/secure"));
    ASSERT_TRUE(LoadedAt(secure.Url("/secure")));
    ASSERT_TRUE(test::WaitUntil([&] { return !secure.RequestsTo("/secure-frame").empty(); }));
    Go("/hop");
    ASSERT_TRUE(LoadedAt(secure.Url("/landed")));
    Go("/page");
    ASSERT_TRUE(test::WaitUntil([&] { return server.RequestsTo("/page").size() == 2; }));
    ASSERT_TRUE(test::WaitUntil([&] { return completed.back() == server.Url("/page"); }));
    test::ClickElement(*browser, QStringLiteral("open"));
    ASSERT_TRUE(Loaded("/opened"));
    ASSERT_EQ(browser->WindowsKept(), 1u) << "the link opened no new window";

    const auto firstPage = server.RequestsTo("/page").front();
    EXPECT_EQ(firstPage.Has("X-XID") ? firstPage.Header("X-XID") : "none", Expected(c.httpPage));
    EXPECT_EQ(firstPage.Header("Accept-Language"), "fr-be");
    EXPECT_EQ(XidSent(secure, "/secure", "fr-be"), Expected(c.httpsPage));
    EXPECT_EQ(XidSent(server, "/hop", "fr-be"), Expected(c.redirectFromHttp));
    EXPECT_EQ(XidSent(secure, "/landed", "fr-be"), Expected(c.redirectedToHttps));
    EXPECT_EQ(XidSent(server, "/opened", "fr-be"), Expected(c.newWindow));
    for (const auto *to : {&server, &secure}) {
        for (const auto &request : to->Requests()) {
            if (request.path.ends_with("frame")) {
                EXPECT_FALSE(request.Has("X-XID") || request.Header("Accept-Language") == "fr-be") << request.path;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Networks, NetworkCases,
                         ::testing::Values(NetworkCase{Network::Carrier, true, true, true, true, true},
                                           NetworkCase{Network::WiFi, false, false, false, false, false},
                                           NetworkCase{Network::CarrierHttpOnly, true, false, true, false, true}),
                         [](const auto &row) {
                             std::string name(NetworkName(row.param.network));
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
} // namespace quorlane
