// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestsFilter.h"

#include "RequestsModel.h"

namespace quorlane {

RequestsFilter::RequestsFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    setSortRole(RequestsModel::SortRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

// The filter learns of each change before Qt's proxy does (its own
// connections come first), so that what the proxy asks is known by then.
void RequestsFilter::setSourceModel(QAbstractItemModel *source)
{
    for (QMetaObject::Connection &connection : connections_)
        disconnect(connection);
    model_ = qobject_cast<const RequestsModel *>(source);
    if (model_) {
        connections_ = {
            connect(model_, &QAbstractItemModel::rowsInserted, this, &RequestsFilter::Arrived),
            connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, &RequestsFilter::Going),
            connect(model_, &QAbstractItemModel::dataChanged, this, &RequestsFilter::Changed),
            connect(model_, &QAbstractItemModel::modelReset, this, &RequestsFilter::Recount),
        };
    }
    Recount();
    QSortFilterProxyModel::setSourceModel(source);
}

void RequestsFilter::SetTopLevelOnly(bool topLevelOnly)
{
    topLevelOnly_ = topLevelOnly;
    Recount();
    invalidateFilter();
}

void RequestsFilter::SetSearch(const QString &text)
{
    search_ = text;
    Recount();
    invalidateFilter();
}

bool RequestsFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!Filtering() || !model_)
        return true;
    const QModelIndex index = model_->index(sourceRow, 0, sourceParent);
    const RequestRecord *record = model_->RecordAt(index);
    if (!record)
        return false;
    if (Matches(index, record->id))
        return true;
    return !sourceParent.isValid() && matchingUnder_.value(record->id) > 0;
}

bool RequestsFilter::RowMatches(const QModelIndex &sourceIndex) const
{
    const RequestRecord *record = model_->RecordAt(sourceIndex);
    if (!record || (topLevelOnly_ && !IsTopLevel(*record)))
        return false;
    if (search_.isEmpty())
        return true;
    for (int column = 0; column < RequestsModel::ColumnCount; ++column) {
        if (sourceIndex.siblingAtColumn(column).data().toString().contains(search_, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool RequestsFilter::Matches(const QModelIndex &sourceIndex, std::uint64_t id) const
{
    const auto known = matches_.constFind(id);
    if (known != matches_.constEnd())
        return *known;
    const bool matches = RowMatches(sourceIndex);
    matches_.insert(id, matches);
    return matches;
}

// Every row again: the search or the scope changed, or the rows did all at once.
void RequestsFilter::Recount()
{
    matches_.clear();
    matchingUnder_.clear();
    if (!Filtering() || !model_)
        return;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex navigation = model_->index(row, 0);
        Matches(navigation, model_->RecordAt(navigation)->id);
        Arrived(navigation, 0, model_->rowCount(navigation) - 1);
    }
}

void RequestsFilter::Arrived(const QModelIndex &parent, int first, int last)
{
    if (!Filtering())
        return;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model_->index(row, 0, parent);
        if (Matches(index, model_->RecordAt(index)->id) && parent.isValid())
            CountUnder(parent, +1);
    }
}

void RequestsFilter::Going(const QModelIndex &parent, int first, int last)
{
    if (!Filtering())
        return;
    for (int row = first; row <= last; ++row) {
        const std::uint64_t id = model_->RecordAt(model_->index(row, 0, parent))->id;
        if (matches_.take(id) && parent.isValid())
            CountUnder(parent, -1);
        if (!parent.isValid())
            matchingUnder_.remove(id);
    }
}

// A row's text changed (its status, the count of rows under it, the mark of
// the page on screen): it is matched again.
void RequestsFilter::Changed(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (!Filtering())
        return;
    const QModelIndex parent = topLeft.parent();
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex index = model_->index(row, 0, parent);
        const std::uint64_t id = model_->RecordAt(index)->id;
        const bool before = matches_.take(id);
        const bool now = Matches(index, id);
        if (parent.isValid() && before != now)
            CountUnder(parent, now ? +1 : -1);
    }
}

void RequestsFilter::CountUnder(const QModelIndex &parent, int change)
{
    const std::uint64_t navigation = model_->RecordAt(parent)->id;
    const int count = matchingUnder_.value(navigation) + change;
    if (count > 0)
        matchingUnder_.insert(navigation, count);
    else
        matchingUnder_.remove(navigation);
}

} // namespace quorlane
