// SPDX-License-Identifier: GPL-3.0-or-later
// What the record says of a request's identity, in the JSON lines and the
// view, is what went out with it.
#include "browser/RequestRecord.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace quorlane {
namespace {

using Info = QWebEngineUrlRequestInfo;

// The JSON line's X-XID and language are what went out with the request,
// whatever the reason says: a hop carries what its chain's first request did.
TEST(RequestRecordTest, TheJsonNamesWhatWentOutAndWhoSetTheLanguage)
{
    struct Case {
        const char *what;
        Identity identity;
        std::vector<HeaderField> headers;
        QJsonValue xid, language;
        const char *languageBy;
    };
    const HeaderField xid{"X-XID", "0123456789AB"}, language{"Accept-Language", "fr"}, revalidate{"Cache-Control", "max-age=0"};
    const Case cases[] = {
        {"the block", Identity::Added, {xid, language, revalidate}, QStringLiteral("0123456789AB"), QStringLiteral("fr"),
         "pane"},
        {"withheld by the network", Identity::XidWithheldByNetwork, {language, revalidate}, QJsonValue(),
         QStringLiteral("fr"), "pane"},
        {"a form's hop that kept X-XID", Identity::XidCarriedByHop, {xid, language, revalidate},
         QStringLiteral("0123456789AB"), QStringLiteral("fr"), "pane"},
        {"a form's hop that went without", Identity::XidLeftOffByHop, {language, revalidate}, QJsonValue(),
         QStringLiteral("fr"), "pane"},
        {"an invalid XID: only the revalidation", Identity::InvalidXid, {revalidate}, QJsonValue(), QJsonValue(),
         "engine"},
        {"a frame", Identity::Frame, {}, QJsonValue(), QJsonValue(), "engine"},
        {"refused", Identity::RefusedSpeculative, {}, QJsonValue(), QJsonValue(), "none"},
    };
    for (const Case &c : cases) {
        RequestRecord record;
        record.id = 3;
        record.resourceType = Info::ResourceTypeMainFrame;
        record.identity = c.identity;
        record.headersAdded = c.headers;
        const QJsonObject json = RecordJson(record, QStringLiteral("request"));
        EXPECT_EQ(json[u"xid"], c.xid) << c.what;
        EXPECT_EQ(json[u"acceptLanguage"], c.language) << c.what;
        EXPECT_EQ(json[u"acceptLanguageBy"].toString().toStdString(), c.languageBy) << c.what;
    }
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
    invalid.headersAdded = {{"Cache-Control", "max-age=0"}}; // no block went
    invalid.message = QStringLiteral("XID must be a 12 hexadecimal character string!");
    const QJsonObject withheld = RecordJson(invalid, QStringLiteral("request"));
    EXPECT_TRUE(withheld[u"xid"].isNull());
    EXPECT_EQ(withheld[u"identity"].toString(), u"invalid-xid");
    EXPECT_EQ(withheld[u"message"].toString(), invalid.message);
    EXPECT_EQ(IdentityText(invalid), u"none: invalid XID (\"XID must be a 12 hexadecimal character string!\")");
}

} // namespace
} // namespace quorlane
