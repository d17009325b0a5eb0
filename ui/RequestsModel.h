// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browser/RequestLog.h"

#include <QAbstractItemModel>
#include <QSortFilterProxyModel>

#include <deque>
#include <optional>
#include <vector>

namespace quorlane {

// The pane's requests as a tree, newest last: each top-level request that
// starts a navigation (or went out on its own) is a row, with the redirect
// hops of its navigation and the frames and sub-resources of its page under
// it. It holds at most kMostRequests requests; the oldest rows go first, and
// DroppedCount says how many went. The row of the request whose answer is
// on screen is marked, and so is the navigation it is a redirect hop of.
class RequestsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { Time, Method, Address, Kind, Identity, Status, ColumnCount };
    static constexpr std::size_t kMostRequests = 10'000;

    explicit RequestsModel(QObject *parent = nullptr, std::size_t mostRequests = kMostRequests);

    // Takes a batch the log handed on.
    void Take(const std::vector<RequestEvent> &batch);
    // The page the pane shows now, as the log says it.
    void ShowOnScreen(const PageOnScreen &page);
    const std::optional<PageOnScreen> &OnScreen() const { return onScreen_; }

    // When the log's clock started: the records' times count from there.
    void SetStartedAt(const QDateTime &startedAt) { startedAt_ = startedAt; }
    QDateTime StartedAt() const { return startedAt_; }
    std::size_t RequestCount() const { return count_; }
    std::size_t DroppedCount() const { return dropped_; }
    const RequestRecord *RecordAt(const QModelIndex &index) const;
    // Every request held, in the order they went out.
    std::vector<RequestRecord> Records() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void DroppedCountChanged(std::size_t dropped);
    void OnScreenChanged();

private:
    struct Group {
        RequestRecord root;
        std::vector<RequestRecord> children; // in the order they went out
    };
    void Add(const RequestRecord &record);
    void Replace(const RequestRecord &record);
    void DropOldest();
    int GroupRow(std::uint64_t rootId) const; // -1 when gone
    QVariant Display(const RequestRecord &record, int column, std::size_t childCount) const;
    QString OnScreenMark(const RequestRecord &record) const;
    void RowChanged(std::uint64_t id, std::uint64_t navigation);

    std::deque<Group> groups_; // by root id, ascending
    std::size_t count_ = 0;
    std::size_t dropped_ = 0;
    const std::size_t most_;
    QDateTime startedAt_ = QDateTime::currentDateTimeUtc();
    std::optional<PageOnScreen> onScreen_;
};

// A line for the user: the page on screen, and the request whose answer it
// is with the identity that request carried; or that it was shown again
// from history without a request, and for which identity it was made.
QString OnScreenText(const std::optional<PageOnScreen> &page);

// Top-level requests only (the navigations, their hops), or all; and the rows
// whose text holds the search text, with the rows above them.
class RequestsFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit RequestsFilter(QObject *parent = nullptr);
    void SetTopLevelOnly(bool topLevelOnly);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool topLevelOnly_ = false;
};

} // namespace quorlane
