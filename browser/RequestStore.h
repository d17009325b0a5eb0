// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RequestLog.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <variant>
#include <vector>

namespace quorlane {

// The pane's requests as the run keeps them, for the Requests window, Save
// as HAR and --har alike: each top-level request that starts a navigation
// (or went out on its own) with the redirect hops, frames and sub-resources
// that stand under it, oldest first. It holds at most MostRequests(): past
// that the oldest requests go one by one, a navigation's own request only
// once nothing it holds is left, so that a long-lived page keeps its newest
// requests; DroppedCount() says how many went. It also keeps the page on
// screen and the request whose answer made it.
//
// What the log hands on waits and is taken in at a steady pace (every
// `pace`; at once when it is zero), so that a window showing the store
// redraws a few times a second at most, never once per request while the
// pane is still busy making them. Settle() takes in what waits at once.
//
// Views follow the changes through the signals, each "about to" change
// announced before it is made, as Qt's item models announce theirs: rows
// are numbered as the store holds them, `navigation` is the row of the
// navigation whose requests change, -1 for the navigations themselves.
class RequestStore : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kMostRequests = 10'000;

    explicit RequestStore(QObject *parent = nullptr, std::size_t mostRequests = kMostRequests,
                          std::chrono::milliseconds pace = std::chrono::milliseconds(0));

    // In the order the log hands them on: a page is on screen after the
    // batch that holds its request.
    void Take(const std::vector<RequestEvent> &batch);
    void ShowOnScreen(const PageOnScreen &page);
    void Settle();
    // Lets go of every request held and of the count of those gone,
    // including what is still waiting; the page on screen stays.
    void Clear();

    // When the log's clock started: the records' times count from there.
    void SetStartedAt(const QDateTime &startedAt) { startedAt_ = startedAt; }
    QDateTime StartedAt() const { return startedAt_; }
    std::size_t MostRequests() const { return most_; }
    std::size_t RequestCount() const { return count_; }
    std::size_t DroppedCount() const { return dropped_; }
    const std::optional<PageOnScreen> &OnScreen() const { return onScreen_; }
    // Every request held, in the order they went out.
    std::vector<RequestRecord> Records() const;

    // The tree: navigations by row, and the requests under each.
    int NavigationCount() const { return static_cast<int>(groups_.size()); }
    const RequestRecord &Navigation(int row) const { return groups_[static_cast<std::size_t>(row)].root; }
    int ChildCount(int row) const { return static_cast<int>(groups_[static_cast<std::size_t>(row)].children.size()); }
    const RequestRecord &Child(int row, int child) const
    {
        return groups_[static_cast<std::size_t>(row)].children[static_cast<std::size_t>(child)];
    }
    // The row of the navigation whose own request has this id; -1 when none is held.
    int RowOf(std::uint64_t navigationId) const;
    struct Place {
        int navigation = -1; // the navigation's row
        int child = -1;      // the request's row under it; -1: the navigation's own request
    };
    // Where the record of a request is held, from its id and its navigation's.
    std::optional<Place> Find(std::uint64_t id, std::uint64_t navigation) const;

signals:
    void AboutToAdd(int navigation, int first, int last);
    void Added();
    void AboutToDrop(int navigation, int first, int last);
    void Dropped();
    // The request changed (`child` -1: the navigation's own), or the count
    // of those under the navigation.
    void Changed(int navigation, int child);
    void AboutToClear();
    void Cleared();
    void DroppedCountChanged(std::size_t dropped);
    void OnScreenChanged(const std::optional<quorlane::PageOnScreen> &before);

private:
    struct Group {
        RequestRecord root;
        std::deque<RequestRecord> children; // in the order they went out
        bool rootDue = false;               // its turn to go came while it still held requests
    };
    struct Held {
        std::uint64_t id;
        std::uint64_t root; // the id of the navigation's own request it is held under
    };
    using News = std::variant<std::vector<RequestEvent>, PageOnScreen>;

    void Apply(const std::vector<RequestEvent> &batch);
    void Apply(const PageOnScreen &page);
    void AddRun(const std::vector<RequestEvent> &batch, std::size_t &next);
    void Replace(const RequestRecord &record);
    void DropOverBound();
    void DropChildren(int row, int count);
    void DropNavigation(int row);

    std::deque<Group> groups_; // by the id of the navigation's own request, ascending
    std::deque<Held> order_;   // every request held, oldest first
    std::size_t count_ = 0;
    std::size_t dropped_ = 0;
    const std::size_t most_;
    QDateTime startedAt_ = QDateTime::currentDateTimeUtc();
    std::optional<PageOnScreen> onScreen_;
    std::vector<News> waiting_;
    QTimer pace_;
};

// Has the store take what `log` hands on from now on, with its clock.
void FollowLog(RequestStore &store, const RequestLog &log);

} // namespace quorlane
