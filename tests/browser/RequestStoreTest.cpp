// SPDX-License-Identifier: GPL-3.0-or-later
// The store of the pane's requests: navigations with what stands under them,
// at most so many requests held, the oldest going one by one and a
// navigation's own request once nothing under it is left; reports of the
// engine applied to the request they concern; Clear; what the log hands on
// taken in, in order, at the store's pace.
#include "browser/RequestStore.h"

#include <gtest/gtest.h>

#include <set>

namespace quorlane {
namespace {

using Info = QWebEngineUrlRequestInfo;

RequestEvent Request(std::uint64_t id, std::uint64_t navigation)
{
    RequestRecord record;
    record.id = id;
    record.navigation = navigation;
    record.method = "GET";
    record.resourceType = id == navigation ? Info::ResourceTypeMainFrame : Info::ResourceTypeImage;
    record.kind = KindOfResource(record.resourceType);
    record.url = QUrl(QStringLiteral("http://h/%1").arg(id));
    return {RequestEvent::Type::Request, record};
}

RequestEvent Navigation(std::uint64_t id)
{
    return Request(id, id);
}

std::vector<std::uint64_t> HeldIds(const RequestStore &store)
{
    std::vector<std::uint64_t> ids;
    for (const RequestRecord &record : store.Records())
        ids.push_back(record.id);
    return ids;
}

// The tree as rows: each navigation's id, then the ids under it.
std::vector<std::vector<std::uint64_t>> Rows(const RequestStore &store)
{
    std::vector<std::vector<std::uint64_t>> rows;
    for (int row = 0; row < store.NavigationCount(); ++row) {
        std::vector<std::uint64_t> ids{store.Navigation(row).id};
        for (int child = 0; child < store.ChildCount(row); ++child)
            ids.push_back(store.Child(row, child).id);
        rows.push_back(ids);
    }
    return rows;
}

// One page that goes on making requests past the bound keeps its own row and
// its newest requests: the list is never emptied at once.
TEST(RequestStoreTest, ALongLivedPageKeepsItsNavigationAndItsNewestRequests)
{
    RequestStore store(nullptr, 10);
    std::size_t reported = 0;
    QObject::connect(&store, &RequestStore::DroppedCountChanged, [&reported](std::size_t dropped) { reported = dropped; });
    store.Take({Navigation(1)});
    std::uint64_t id = 1;
    for (int batch = 0; batch < 12; ++batch) {
        store.Take({Request(++id, 1), Request(++id, 1), Request(++id, 1)});
        ASSERT_LE(store.RequestCount(), 10u) << "after batch " << batch;
        ASSERT_EQ(store.NavigationCount(), 1);
        EXPECT_EQ(store.Navigation(0).id, 1u);
        EXPECT_EQ(store.Child(0, store.ChildCount(0) - 1).id, id) << "the newest stays";
    }
    EXPECT_EQ(HeldIds(store), (std::vector<std::uint64_t>{1, 29, 30, 31, 32, 33, 34, 35, 36, 37}));
    EXPECT_EQ(store.DroppedCount(), 27u);
    EXPECT_EQ(reported, 27u);
}

// Across pages the oldest requests go first; a navigation whose turn has
// come keeps its row while a newer request of its page is held (a page in
// another window goes on), and goes as soon as it holds nothing.
TEST(RequestStoreTest, TheOldestRequestsGoFirstAndANavigationOnceItHoldsNothing)
{
    RequestStore store(nullptr, 5);
    struct Step {
        std::vector<RequestEvent> batch;
        std::vector<std::vector<std::uint64_t>> rows;
        std::size_t dropped;
    };
    const Step steps[] = {
        {{Navigation(1), Request(2, 1), Request(3, 1)}, {{1, 2, 3}}, 0},
        {{Navigation(4), Request(5, 4)}, {{1, 2, 3}, {4, 5}}, 0},
        {{Request(6, 1)}, {{1, 3, 6}, {4, 5}}, 1},
        // 2 is gone; 1's turn has come but 6 is under it; 4 goes with 5.
        {{Navigation(7), Request(8, 7)}, {{1, 6}, {7, 8}}, 4},
        {{Request(9, 1)}, {{1, 6, 9}, {7, 8}}, 4},
        // 6 goes; 1 still holds 9.
        {{Request(10, 7)}, {{1, 9}, {7, 8, 10}}, 5},
        // 8 goes, then 9, and 1 with it.
        {{Request(11, 7), Request(12, 7)}, {{7, 10, 11, 12}}, 8},
        // A request of a navigation no longer held stands on its own.
        {{Request(13, 1)}, {{7, 10, 11, 12}, {13}}, 8},
    };
    int number = 0;
    for (const Step &step : steps) {
        store.Take(step.batch);
        EXPECT_EQ(Rows(store), step.rows) << "step " << number;
        EXPECT_EQ(store.DroppedCount(), step.dropped) << "step " << number;
        EXPECT_LE(store.RequestCount(), 5u) << "step " << number;
        ++number;
    }
}

TEST(RequestStoreTest, AReportOfTheEngineChangesTheRequestItConcernsWhereverItIsHeld)
{
    RequestStore store;
    store.Take({Navigation(1), Request(2, 1), Request(3, 1), Navigation(4)});
    std::vector<std::pair<int, int>> changed;
    QObject::connect(&store, &RequestStore::Changed, [&changed](int navigation, int child) {
        changed.emplace_back(navigation, child);
    });
    RequestEvent redirected = Navigation(1);
    redirected.type = RequestEvent::Type::Update;
    redirected.record.outcome = RequestOutcome::Redirected;
    RequestEvent failed = Request(3, 1);
    failed.type = RequestEvent::Type::Update;
    failed.record.status = 404;
    RequestEvent gone = Request(99, 1);
    gone.type = RequestEvent::Type::Update;
    store.Take({redirected, failed, gone});
    EXPECT_EQ(store.Navigation(0).outcome, RequestOutcome::Redirected);
    EXPECT_EQ(store.Child(0, 1).status, 404);
    EXPECT_EQ(store.Child(0, 0).status, 0);
    EXPECT_EQ(changed, (std::vector<std::pair<int, int>>{{0, -1}, {0, 1}}));
    EXPECT_EQ(store.RequestCount(), 4u);
}

// Clear lets go of what is held and of the count of what went, what still
// waits included; the page on screen stays.
TEST(RequestStoreTest, ClearStartsTheRecordAfreshAndKeepsThePageOnScreen)
{
    RequestStore store(nullptr, 3, std::chrono::hours(1));
    store.Take({Navigation(1), Request(2, 1), Request(3, 1), Request(4, 1)});
    store.Settle();
    ASSERT_EQ(store.DroppedCount(), 1u);
    store.Take({Request(5, 1)});
    PageOnScreen page{.page = 1, .url = QUrl(QStringLiteral("http://h/1")), .madeBy = Navigation(1).record};
    store.ShowOnScreen(page);
    std::size_t reported = 99;
    QObject::connect(&store, &RequestStore::DroppedCountChanged, [&reported](std::size_t dropped) { reported = dropped; });
    store.Clear();
    store.Settle();
    EXPECT_TRUE(store.Records().empty());
    EXPECT_EQ(store.RequestCount(), 0u);
    EXPECT_EQ(store.DroppedCount(), 0u);
    EXPECT_EQ(reported, 0u);
    ASSERT_TRUE(store.OnScreen());
    EXPECT_EQ(store.OnScreen()->madeBy.id, 1u);
    store.Take({Request(6, 1)});
    store.Settle();
    EXPECT_EQ(Rows(store), (std::vector<std::vector<std::uint64_t>>{{6}}));
}

// At a pace, nothing is taken in until its time (here: Settle), then all
// in the order the log handed it on: the page on screen after the batch
// that holds the request that made it.
TEST(RequestStoreTest, WhatWaitsIsTakenInOrder)
{
    RequestStore store(nullptr, RequestStore::kMostRequests, std::chrono::hours(1));
    std::vector<std::uint64_t> heldWhenShown;
    QObject::connect(&store, &RequestStore::OnScreenChanged, [&](const std::optional<PageOnScreen> &) {
        heldWhenShown = HeldIds(store);
    });
    store.Take({Navigation(1)});
    store.ShowOnScreen({.page = 1, .url = QUrl(QStringLiteral("http://h/1")), .madeBy = Navigation(1).record});
    store.Take({Navigation(2)});
    EXPECT_EQ(store.RequestCount(), 0u);
    EXPECT_FALSE(store.OnScreen());
    store.Settle();
    EXPECT_EQ(heldWhenShown, std::vector<std::uint64_t>{1});
    EXPECT_EQ(HeldIds(store), (std::vector<std::uint64_t>{1, 2}));
}

// The signals a view follows say where each change is, before and after it.
TEST(RequestStoreTest, EachChangeIsAnnouncedWhereItHappens)
{
    RequestStore store(nullptr, 4);
    std::vector<std::string> said;
    QObject::connect(&store, &RequestStore::AboutToAdd, [&](int navigation, int first, int last) {
        said.push_back("add " + std::to_string(navigation) + " " + std::to_string(first) + "-" + std::to_string(last)
                       + " of " + std::to_string(store.RequestCount()));
    });
    QObject::connect(&store, &RequestStore::AboutToDrop, [&](int navigation, int first, int last) {
        said.push_back("drop " + std::to_string(navigation) + " " + std::to_string(first) + "-" + std::to_string(last)
                       + " of " + std::to_string(store.RequestCount()));
    });
    store.Take({Navigation(1), Request(2, 1), Request(3, 1), Navigation(4), Navigation(5), Request(6, 5)});
    EXPECT_EQ(said, (std::vector<std::string>{"add -1 0-0 of 0", "add 0 0-1 of 1", "add -1 1-2 of 3",
                                              "add 2 0-0 of 5", "drop 0 0-1 of 6", "drop -1 0-0 of 4"}));
    EXPECT_EQ(Rows(store), (std::vector<std::vector<std::uint64_t>>{{4}, {5, 6}}));
}

// What waits is taken in as few changes as it can be: the batches the log
// handed on between two pages on screen, as one run of rows each.
TEST(RequestStoreTest, BatchesThatWaitTogetherReachAViewAsOneRun)
{
    RequestStore store(nullptr, RequestStore::kMostRequests, std::chrono::hours(1));
    std::vector<std::string> said;
    QObject::connect(&store, &RequestStore::AboutToAdd, [&](int navigation, int first, int last) {
        said.push_back("add " + std::to_string(navigation) + " " + std::to_string(first) + "-" + std::to_string(last));
    });
    QObject::connect(&store, &RequestStore::OnScreenChanged,
                     [&](const std::optional<PageOnScreen> &) { said.push_back("on screen"); });
    store.Take({Navigation(1)});
    store.Take({Request(2, 1)});
    store.Take({Request(3, 1), Request(4, 1)});
    store.ShowOnScreen({.page = 1, .url = QUrl(QStringLiteral("http://h/1")), .madeBy = Navigation(1).record});
    store.Take({Request(5, 1)});
    store.Take({Request(6, 1)});
    EXPECT_TRUE(said.empty());
    store.Settle();
    EXPECT_EQ(said, (std::vector<std::string>{"add -1 0-0", "add 0 0-2", "on screen", "add 0 3-4"}));
    EXPECT_EQ(HeldIds(store), (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6}));
}

} // namespace
} // namespace quorlane
