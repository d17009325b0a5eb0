// SPDX-License-Identifier: GPL-3.0-or-later
// The Requests view's model: rows in the order the requests went out, hops
// and sub-resources under their navigation, reports of the engine applied to
// the row they concern, at most so many requests held, and the filter.
#include "ui/RequestsModel.h"

#include <gtest/gtest.h>

namespace quorlane {
namespace {

using Info = QWebEngineUrlRequestInfo;

RequestEvent Request(std::uint64_t id, std::uint64_t navigation, Info::ResourceType type, const char *url,
                     Identity identity = Identity::SubResource)
{
    RequestRecord record;
    record.id = id;
    record.navigation = navigation;
    record.resourceType = type;
    record.kind = KindOfResource(type);
    record.identity = identity;
    record.method = "GET";
    record.url = QUrl(QString::fromLatin1(url));
    return {RequestEvent::Type::Request, record};
}

RequestEvent Navigation(std::uint64_t id, const char *url)
{
    RequestEvent event = Request(id, id, Info::ResourceTypeMainFrame, url, Identity::Added);
    event.record.kind = RequestKind::Link;
    event.record.headersAdded = {{"X-XID", "0123456789AB"}, {"Accept-Language", "fr"}};
    return event;
}

QString Text(const QAbstractItemModel &model, int row, int column, const QModelIndex &parent = {})
{
    return model.index(row, column, parent).data().toString();
}

TEST(RequestsModelTest, HopsAndSubResourcesStandUnderTheirNavigationWithACount)
{
    RequestsModel model;
    RequestEvent hop = Request(2, 1, Info::ResourceTypeMainFrame, "http://h/b", Identity::Added);
    hop.record.kind = RequestKind::RedirectHop;
    model.Take({Navigation(1, "http://h/a"), hop, Request(3, 1, Info::ResourceTypeImage, "http://h/i.png"),
                Request(4, 1, Info::ResourceTypeSubFrame, "http://h/f", Identity::Frame),
                Request(5, 0, Info::ResourceTypeMainFrame, "http://h/resumed", Identity::NoPage),
                Navigation(6, "http://h/c")});
    ASSERT_EQ(model.rowCount(), 3);
    const QModelIndex first = model.index(0, 0);
    ASSERT_EQ(model.rowCount(first), 3);
    EXPECT_EQ(Text(model, 0, RequestsModel::Address, first), u"http://h/b");
    EXPECT_EQ(Text(model, 1, RequestsModel::Kind, first), u"sub-resource (image)");
    EXPECT_EQ(Text(model, 2, RequestsModel::Identity, first), u"none: a frame");
    EXPECT_EQ(Text(model, 0, RequestsModel::Kind), u"link (+3)");
    EXPECT_EQ(Text(model, 0, RequestsModel::Identity), u"X-XID: 0123456789AB, Accept-Language: fr");
    EXPECT_EQ(Text(model, 1, RequestsModel::Identity), u"none: a request of no page");
    EXPECT_EQ(model.parent(model.index(1, 0, first)), first);
    EXPECT_FALSE(model.parent(first).isValid());
    EXPECT_EQ(model.rowCount(model.index(2, 0)), 0);
}

TEST(RequestsModelTest, AReportOfTheEngineChangesTheRowItConcerns)
{
    RequestsModel model;
    model.Take({Navigation(1, "http://h/a"), Request(2, 1, Info::ResourceTypeImage, "http://h/i.png")});
    RequestEvent redirected = Navigation(1, "http://h/a");
    redirected.type = RequestEvent::Type::Update;
    redirected.record.outcome = RequestOutcome::Redirected;
    redirected.record.redirectedTo = QUrl(QStringLiteral("http://h/b"));
    RequestEvent missing = Request(2, 1, Info::ResourceTypeImage, "http://h/i.png");
    missing.type = RequestEvent::Type::Update;
    missing.record.status = 404;
    missing.record.outcome = RequestOutcome::Failed;
    model.Take({redirected, missing});
    EXPECT_EQ(Text(model, 0, RequestsModel::Status), u"redirected to http://h/b");
    EXPECT_EQ(Text(model, 0, RequestsModel::Status, model.index(0, 0)), u"404 failed");
    EXPECT_EQ(model.RequestCount(), 2u);
}

// The oldest rows go, whole, and the count of those gone says how many
// requests went; what is held never exceeds the bound.
TEST(RequestsModelTest, HoldsAtMostTheBoundAndCountsWhatWent)
{
    RequestsModel model(nullptr, 10);
    std::size_t reported = 0;
    QObject::connect(&model, &RequestsModel::DroppedCountChanged, [&reported](std::size_t dropped) { reported = dropped; });
    std::uint64_t id = 0;
    for (int page = 0; page < 5; ++page) {
        const std::uint64_t root = ++id;
        std::vector<RequestEvent> batch{Navigation(root, "http://h/page")};
        for (int image = 0; image < 3; ++image)
            batch.push_back(Request(++id, root, Info::ResourceTypeImage, "http://h/i.png"));
        model.Take(batch);
        EXPECT_LE(model.RequestCount(), 10u);
    }
    EXPECT_EQ(model.RequestCount() + model.DroppedCount(), 20u);
    EXPECT_EQ(model.DroppedCount(), 12u);
    EXPECT_EQ(reported, 12u);
    const auto records = model.Records();
    ASSERT_EQ(records.size(), 8u);
    EXPECT_EQ(records.front().id, 13u);
    EXPECT_TRUE(std::is_sorted(records.begin(), records.end(), [](auto &a, auto &b) { return a.id < b.id; }));
    // A row whose navigation went stands on its own.
    model.Take({Request(++id, 1, Info::ResourceTypeImage, "http://h/late.png")});
    EXPECT_EQ(Text(model, model.rowCount() - 1, RequestsModel::Address), u"http://h/late.png");
}

TEST(RequestsModelTest, TheFilterShowsTopLevelRequestsOnlyOrWhatTheSearchFinds)
{
    RequestsModel model;
    model.Take({Navigation(1, "http://h/a"), Request(2, 1, Info::ResourceTypeImage, "http://h/logo.png"),
                Navigation(3, "http://h/b"), Request(4, 3, Info::ResourceTypeScript, "http://h/app.js")});
    RequestsFilter filter;
    filter.setSourceModel(&model);
    struct Case {
        bool topLevelOnly;
        QString search;
        int rows;
        int childrenOfFirst;
    };
    for (const Case &c : {Case{false, {}, 2, 1}, Case{true, {}, 2, 0}, Case{false, QStringLiteral("LOGO"), 1, 1},
                          Case{false, QStringLiteral("h/b"), 1, 0}, Case{true, QStringLiteral("app.js"), 0, 0}}) {
        filter.SetTopLevelOnly(c.topLevelOnly);
        filter.setFilterFixedString(c.search);
        ASSERT_EQ(filter.rowCount(), c.rows) << c.topLevelOnly << " " << c.search.toStdString();
        if (c.rows > 0) {
            EXPECT_EQ(filter.rowCount(filter.index(0, 0)), c.childrenOfFirst) << c.search.toStdString();
        }
    }
}

} // namespace
} // namespace quorlane
