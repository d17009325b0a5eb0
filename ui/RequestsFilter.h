// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QSortFilterProxyModel>

#include <array>
#include <cstdint>

namespace quorlane {

class RequestsModel;

// The Requests window's rows as the user chooses them: top-level requests
// only (the navigations, their hops) or all, and the rows whose text holds
// the search text with the navigations above them; sorted by a column, or
// in the order the requests went out.
//
// Each row is matched once, as it comes (and again when it changes), and
// each navigation keeps the count of its rows that match: a row arriving
// under a navigation of thousands costs the same as the first. Qt's own
// recursive filtering would look through the navigation's rows again for
// each one that arrives, on the thread that decides the pane's requests.
class RequestsFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit RequestsFilter(QObject *parent = nullptr);

    // Takes a RequestsModel only.
    void setSourceModel(QAbstractItemModel *source) override;
    void SetTopLevelOnly(bool topLevelOnly);
    // Rows whose text holds `text`, whatever its case; empty: every row.
    void SetSearch(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    // The one costly question: whether the row itself is in scope and its
    // text holds the search text.
    virtual bool RowMatches(const QModelIndex &sourceIndex) const;

private:
    bool Filtering() const { return topLevelOnly_ || !search_.isEmpty(); }
    bool Matches(const QModelIndex &sourceIndex, std::uint64_t id) const;
    void Recount();
    void Arrived(const QModelIndex &parent, int first, int last);
    void Going(const QModelIndex &parent, int first, int last);
    void Changed(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void CountUnder(const QModelIndex &parent, int change);

    const RequestsModel *model_ = nullptr;
    std::array<QMetaObject::Connection, 4> connections_;
    bool topLevelOnly_ = false;
    QString search_;
    mutable QHash<std::uint64_t, bool> matches_; // by request id: the row itself matches
    QHash<std::uint64_t, int> matchingUnder_;    // by navigation id: how many rows under it match
};

} // namespace quorlane
