// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestStore.h"

#include <algorithm>
#include <utility>

namespace quorlane {
namespace {

bool StartsNavigation(const RequestRecord &record)
{
    return record.navigation == 0 || record.navigation == record.id;
}

bool IsRequest(const RequestEvent &event)
{
    return event.type == RequestEvent::Type::Request;
}

} // namespace

RequestStore::RequestStore(QObject *parent, std::size_t mostRequests, std::chrono::milliseconds pace)
    : QObject(parent)
    , most_(mostRequests)
{
    pace_.setSingleShot(true);
    pace_.setInterval(pace);
    connect(&pace_, &QTimer::timeout, this, &RequestStore::Settle);
}

// Batches that wait one after the other are taken in as one: the requests
// a page makes while the store waits reach a view as one run of rows.
void RequestStore::Take(const std::vector<RequestEvent> &batch)
{
    if (pace_.interval() <= 0) {
        Apply(batch);
        return;
    }
    if (waiting_.empty() || !std::holds_alternative<std::vector<RequestEvent>>(waiting_.back()))
        waiting_.emplace_back(std::vector<RequestEvent>());
    auto &joined = std::get<std::vector<RequestEvent>>(waiting_.back());
    joined.insert(joined.end(), batch.begin(), batch.end());
    if (!pace_.isActive())
        pace_.start();
}

void RequestStore::ShowOnScreen(const PageOnScreen &page)
{
    if (pace_.interval() <= 0) {
        Apply(page);
        return;
    }
    waiting_.emplace_back(page);
    if (!pace_.isActive())
        pace_.start();
}

void RequestStore::Settle()
{
    pace_.stop();
    std::vector<News> waiting;
    waiting.swap(waiting_);
    for (const News &news : waiting)
        std::visit([this](const auto &item) { Apply(item); }, news);
}

void RequestStore::Clear()
{
    pace_.stop();
    std::optional<PageOnScreen> shownMeanwhile;
    for (const News &news : waiting_) {
        if (const auto *page = std::get_if<PageOnScreen>(&news))
            shownMeanwhile = *page;
    }
    waiting_.clear();
    emit AboutToClear();
    groups_.clear();
    order_.clear();
    count_ = 0;
    dropped_ = 0;
    emit Cleared();
    emit DroppedCountChanged(dropped_);
    if (shownMeanwhile)
        Apply(*shownMeanwhile);
}

void RequestStore::Apply(const PageOnScreen &page)
{
    const std::optional<PageOnScreen> before = std::exchange(onScreen_, page);
    emit OnScreenChanged(before);
}

void RequestStore::Apply(const std::vector<RequestEvent> &batch)
{
    for (std::size_t next = 0; next < batch.size();) {
        if (IsRequest(batch[next])) {
            AddRun(batch, next);
        } else {
            Replace(batch[next].record);
            ++next;
        }
    }
    DropOverBound();
}

// The requests from `next` on that go to one place, added at once: those
// under one navigation held, or new navigations (a request whose navigation
// is no longer held stands on its own). A request whose navigation may be
// among the new ones ends the run, so that it finds it once added.
void RequestStore::AddRun(const std::vector<RequestEvent> &batch, std::size_t &next)
{
    const RequestRecord &first = batch[next].record;
    const int row = StartsNavigation(first) ? -1 : RowOf(first.navigation);
    std::size_t end = next + 1;
    const auto belongs = [&](const RequestRecord &record) {
        if (row >= 0)
            return !StartsNavigation(record) && record.navigation == first.navigation;
        return StartsNavigation(record) || (record.navigation < first.id && RowOf(record.navigation) < 0);
    };
    while (end < batch.size() && IsRequest(batch[end]) && belongs(batch[end].record))
        ++end;
    const int added = static_cast<int>(end - next);
    const int at = row >= 0 ? ChildCount(row) : NavigationCount();
    emit AboutToAdd(row, at, at + added - 1);
    for (; next < end; ++next) {
        const RequestRecord &record = batch[next].record;
        if (row >= 0) {
            Group &group = groups_[static_cast<std::size_t>(row)];
            group.children.push_back(record);
            order_.push_back({record.id, group.root.id});
        } else {
            groups_.push_back({record, {}});
            order_.push_back({record.id, record.id});
        }
    }
    count_ += static_cast<std::size_t>(added);
    emit Added();
    if (row >= 0)
        emit Changed(row, -1); // the navigation counts what it holds
}

void RequestStore::Replace(const RequestRecord &record)
{
    const std::optional<Place> place = Find(record.id, record.navigation);
    if (!place)
        return;
    Group &group = groups_[static_cast<std::size_t>(place->navigation)];
    if (place->child < 0)
        group.root = record;
    else
        group.children[static_cast<std::size_t>(place->child)] = record;
    emit Changed(place->navigation, place->child);
}

void RequestStore::DropOverBound()
{
    const std::size_t droppedBefore = dropped_;
    while (count_ > most_ && !order_.empty()) {
        const Held oldest = order_.front();
        const int row = RowOf(oldest.root);
        if (oldest.id != oldest.root) {
            // The oldest requests under one navigation go together.
            std::size_t run = 1;
            while (run < count_ - most_ && run < order_.size() && order_[run].root == oldest.root)
                ++run;
            order_.erase(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(run));
            DropChildren(row, static_cast<int>(run));
            continue;
        }
        order_.pop_front();
        if (ChildCount(row) == 0)
            DropNavigation(row);
        else
            groups_[static_cast<std::size_t>(row)].rootDue = true;
    }
    if (dropped_ != droppedBefore)
        emit DroppedCountChanged(dropped_);
}

void RequestStore::DropChildren(int row, int count)
{
    Group &group = groups_[static_cast<std::size_t>(row)];
    emit AboutToDrop(row, 0, count - 1);
    group.children.erase(group.children.begin(), group.children.begin() + count);
    count_ -= static_cast<std::size_t>(count);
    dropped_ += static_cast<std::size_t>(count);
    emit Dropped();
    if (group.children.empty() && group.rootDue)
        DropNavigation(row);
    else
        emit Changed(row, -1);
}

void RequestStore::DropNavigation(int row)
{
    emit AboutToDrop(-1, row, row);
    groups_.erase(groups_.begin() + row);
    --count_;
    ++dropped_;
    emit Dropped();
}

int RequestStore::RowOf(std::uint64_t navigationId) const
{
    const auto found = std::lower_bound(groups_.begin(), groups_.end(), navigationId,
                                        [](const Group &group, std::uint64_t id) { return group.root.id < id; });
    if (found == groups_.end() || found->root.id != navigationId)
        return -1;
    return static_cast<int>(found - groups_.begin());
}

std::optional<RequestStore::Place> RequestStore::Find(std::uint64_t id, std::uint64_t navigation) const
{
    if (const int row = RowOf(id); row >= 0)
        return Place{row, -1};
    const int row = RowOf(navigation);
    if (row < 0)
        return std::nullopt;
    const auto &children = groups_[static_cast<std::size_t>(row)].children;
    const auto found = std::lower_bound(children.begin(), children.end(), id,
                                        [](const RequestRecord &child, std::uint64_t wanted) { return child.id < wanted; });
    if (found == children.end() || found->id != id)
        return std::nullopt;
    return Place{row, static_cast<int>(found - children.begin())};
}

std::vector<RequestRecord> RequestStore::Records() const
{
    std::vector<RequestRecord> records;
    records.reserve(count_);
    for (const Group &group : groups_) {
        records.push_back(group.root);
        records.insert(records.end(), group.children.begin(), group.children.end());
    }
    std::sort(records.begin(), records.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    return records;
}

void FollowLog(RequestStore &store, const RequestLog &log)
{
    store.SetStartedAt(log.StartedAt());
    QObject::connect(&log, &RequestLog::Published, &store,
                     [&store](const std::vector<RequestEvent> &batch) { store.Take(batch); });
    QObject::connect(&log, &RequestLog::OnScreen, &store, [&store](const PageOnScreen &page) { store.ShowOnScreen(page); });
}

} // namespace quorlane
