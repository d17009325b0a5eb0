// SPDX-License-Identifier: GPL-3.0-or-later
// Why a request carries the block or not, as the record says it, follows the
// decision's own facts and treatment, for every kind of request.
#include "browser/RequestRecord.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace quorlane {
namespace {

using Info = QWebEngineUrlRequestInfo;

TEST(RequestRecordTest, TheIdentityFollowsTheDecisionAndThePage)
{
    struct Case {
        Info::ResourceType type;
        bool speculative;
        bool awaited;
        RequestPage page;
        Identity expected;
    };
    const Case cases[] = {
        {Info::ResourceTypeMainFrame, false, true, RequestPage::Shown, Identity::Added},
        {Info::ResourceTypeMainFrame, false, false, RequestPage::Shown, Identity::NotAwaited},
        {Info::ResourceTypeMainFrame, false, false, RequestPage::OutOfSight, Identity::OutOfSight},
        {Info::ResourceTypeMainFrame, false, false, RequestPage::None, Identity::NoPage},
        {Info::ResourceTypeSubFrame, false, false, RequestPage::Shown, Identity::Frame},
        {Info::ResourceTypeImage, false, false, RequestPage::Shown, Identity::SubResource},
        {Info::ResourceTypeXhr, false, false, RequestPage::OutOfSight, Identity::SubResource},
        {Info::ResourceTypePrefetch, false, false, RequestPage::None, Identity::RefusedSpeculative},
        {Info::ResourceTypeMainFrame, true, true, RequestPage::Shown, Identity::RefusedSpeculative},
        {Info::ResourceTypeServiceWorker, false, false, RequestPage::None, Identity::RefusedServiceWorker},
        {Info::ResourceTypeNavigationPreloadMainFrame, false, false, RequestPage::Shown,
         Identity::RefusedServiceWorker},
    };
    for (const Case &c : cases) {
        const RequestFacts facts{.resourceType = c.type, .speculative = c.speculative, .awaited = c.awaited};
        EXPECT_EQ(IdentityName(IdentityOf(facts, DecideRequest(facts), c.page)), IdentityName(c.expected))
            << ResourceTypeName(c.type).toStdString() << " awaited " << c.awaited;
    }
    // A navigation its handler cancelled as it was announced.
    EXPECT_EQ(IdentityOf({.resourceType = Info::ResourceTypeMainFrame, .awaited = true}, RequestTreatment::Refuse,
                         RequestPage::Shown),
              Identity::RefusedCancelled);
}

// The JSON line names the identity only where it went out, and why not elsewhere.
TEST(RequestRecordTest, TheJsonCarriesTheIdentityOrWhyNone)
{
    RequestRecord added;
    added.id = 7;
    added.navigation = 7;
    added.method = "POST";
    added.url = QUrl(QStringLiteral("http://h/submit"));
    added.resourceType = Info::ResourceTypeMainFrame;
    added.kind = RequestKind::Form;
    added.identity = Identity::Added;
    added.headersAdded = {{"X-XID", "0123456789AB"}, {"Accept-Language", "nl"}, {"Cache-Control", "max-age=0"}};
    const QJsonObject json = RecordJson(added, QStringLiteral("request"));
    EXPECT_EQ(json[u"xid"].toString(), u"0123456789AB");
    EXPECT_EQ(json[u"acceptLanguage"].toString(), u"nl");
    EXPECT_EQ(json[u"method"].toString(), u"POST");
    EXPECT_EQ(json[u"kind"].toString(), u"form");
    EXPECT_FALSE(json.contains(u"navigation")); // it is its own

    RequestRecord invalid = added;
    invalid.identity = Identity::InvalidXid;
    invalid.message = QStringLiteral("XID must be a 12 hexadecimal character string!");
    const QJsonObject withheld = RecordJson(invalid, QStringLiteral("request"));
    EXPECT_TRUE(withheld[u"xid"].isNull());
    EXPECT_EQ(withheld[u"identity"].toString(), u"invalid-xid");
    EXPECT_EQ(withheld[u"message"].toString(), invalid.message);
    EXPECT_EQ(IdentityText(invalid), u"none: invalid XID (\"XID must be a 12 hexadecimal character string!\")");
}

} // namespace
} // namespace quorlane
