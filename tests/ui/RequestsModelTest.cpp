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

// The row whose answer is on screen is marked, and the navigation above a
// hop that made it; the mark moves with the page; the line above the rows
// says which request made the page and with which identity, or that it was
// shown again from history and for which identity it was made.
TEST(RequestsModelTest, ThePageOnScreenIsMarkedWithTheIdentityItWasMadeFor)
{
    RequestsModel model;
    RequestEvent hop = Navigation(2, "http://h/a%2Fb");
    hop.record.navigation = 1;
    hop.record.kind = RequestKind::RedirectHop;
    RequestEvent invalid = Navigation(3, "http://h/c");
    invalid.record.identity = Identity::InvalidXid;
    invalid.record.headersAdded.clear();
    invalid.record.message = QStringLiteral("The XID is not valid");
    model.Take({Navigation(1, "http://h/a"), hop, invalid});
    const QModelIndex first = model.index(0, 0);
    const auto marks = [&] {
        return std::vector<QString>{Text(model, 0, RequestsModel::Status), Text(model, 0, RequestsModel::Status, first),
                                    Text(model, 1, RequestsModel::Status)};
    };
    std::vector<std::pair<int, int>> changedRows; // (row, row of its parent or -1)
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex &from, const QModelIndex &) {
        changedRows.emplace_back(from.row(), from.parent().isValid() ? from.parent().row() : -1);
    });
    struct Case {
        const char *name;
        PageOnScreen page;
        std::vector<QString> marks; // first row, its hop, last row
        QString line;
    };
    const Case cases[] = {
        {"nothing loaded yet", {}, {{}, {}, {}}, QStringLiteral("On screen: no page yet.")},
        {"a hop's answer",
         {.page = 1, .url = hop.record.url, .madeBy = hop.record},
         {QStringLiteral("on screen, after its redirects"), QStringLiteral("on screen"), {}},
         QStringLiteral("On screen: http://h/a%2Fb, the answer to request 2 (X-XID: 0123456789AB, Accept-Language: fr).")},
        {"shown again from history",
         {.page = 1, .url = invalid.record.url, .madeBy = invalid.record, .fromHistory = true},
         {{}, {}, QStringLiteral("on screen again, from history")},
         QStringLiteral("On screen: http://h/c, shown again from history without asking the server; made by request 3 "
                        "(none: invalid XID (\"The XID is not valid\")).")},
        {"from history the record does not know",
         {.page = 2, .url = QUrl(QStringLiteral("http://h/d")), .fromHistory = true},
         {{}, {}, {}},
         QStringLiteral("On screen: http://h/d, shown again from history without asking the server; the request "
                        "that made it is not known.")},
    };
    for (const Case &c : cases) {
        changedRows.clear();
        model.ShowOnScreen(c.page);
        EXPECT_EQ(marks(), c.marks) << c.name;
        EXPECT_EQ(OnScreenText(model.OnScreen()).toStdString(), c.line.toStdString()) << c.name;
        // What is marked stands out, what is not does not.
        EXPECT_EQ(model.index(0, RequestsModel::Address, first).data(Qt::BackgroundRole).isValid(), !c.marks[1].isEmpty())
            << c.name;
        EXPECT_EQ(model.index(1, RequestsModel::Time).data(Qt::BackgroundRole).isValid(), !c.marks[2].isEmpty())
            << c.name;
    }
    // The rows that lost their mark (the last row) were told to the view.
    EXPECT_NE(std::find(changedRows.begin(), changedRows.end(), std::pair{1, -1}), changedRows.end());
    EXPECT_EQ(OnScreenText(std::nullopt), u"On screen: no page yet.");
}

} // namespace
} // namespace quorlane
