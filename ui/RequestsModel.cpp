// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestsModel.h"

#include <QBrush>
#include <QFont>

#include <algorithm>
#include <utility>

namespace quorlane {
namespace {

QString TimeText(qint64 ms)
{
    return QString::number(static_cast<double>(ms) / 1000.0, 'f', 3);
}

QString StatusText(const RequestRecord &record)
{
    QString text = record.status != 0 ? QString::number(record.status) + u' ' : QString();
    switch (record.outcome) {
    case RequestOutcome::Pending: break;
    case RequestOutcome::Redirected: text += QStringLiteral("redirected to %1").arg(record.redirectedTo.toString()); break;
    case RequestOutcome::Failed:
        text += record.error.isEmpty() ? QStringLiteral("failed") : QStringLiteral("failed: %1").arg(record.error);
        break;
    default: text += OutcomeName(record.outcome); break;
    }
    return text;
}

QString KindText(const RequestRecord &record)
{
    if (record.kind == RequestKind::SubResource)
        return QStringLiteral("sub-resource (%1)").arg(ResourceTypeName(record.resourceType));
    return KindName(record.kind);
}

bool StartsGroup(const RequestRecord &record)
{
    return record.navigation == 0 || record.navigation == record.id;
}

// Light enough to read the row's text on, in a light or a dark theme alike.
const QColor kOnScreenBackground(255, 236, 153);
const QColor kOnScreenText(Qt::black);

} // namespace

RequestsModel::RequestsModel(QObject *parent, std::size_t mostRequests) : QAbstractItemModel(parent), most_(mostRequests)
{
}

void RequestsModel::ShowOnScreen(const PageOnScreen &page)
{
    const std::optional<PageOnScreen> before = std::exchange(onScreen_, page);
    if (before)
        RowChanged(before->madeBy.id, before->madeBy.navigation);
    RowChanged(page.madeBy.id, page.madeBy.navigation);
    emit OnScreenChanged();
}

// The row of a request, and of the navigation above it.
void RequestsModel::RowChanged(std::uint64_t id, std::uint64_t navigation)
{
    if (id == 0)
        return;
    const auto changed = [this](const QModelIndex &parent, int row) {
        emit dataChanged(index(row, 0, parent), index(row, ColumnCount - 1, parent));
    };
    if (const int row = GroupRow(id); row >= 0) {
        changed({}, row);
        return;
    }
    const int parentRow = GroupRow(navigation);
    if (parentRow < 0)
        return;
    changed({}, parentRow);
    const auto &children = groups_[static_cast<std::size_t>(parentRow)].children;
    const auto found = std::find_if(children.begin(), children.end(),
                                    [id](const RequestRecord &child) { return child.id == id; });
    if (found != children.end())
        changed(index(parentRow, 0), static_cast<int>(found - children.begin()));
}

QString RequestsModel::OnScreenMark(const RequestRecord &record) const
{
    if (!onScreen_ || onScreen_->madeBy.id == 0)
        return {};
    const RequestRecord &made = onScreen_->madeBy;
    if (record.id == made.id)
        return onScreen_->fromHistory ? tr("on screen again, from history") : tr("on screen");
    if (record.id == made.navigation)
        return tr("on screen, after its redirects");
    return {};
}

void RequestsModel::Take(const std::vector<RequestEvent> &batch)
{
    for (const RequestEvent &event : batch) {
        if (event.type == RequestEvent::Type::Request)
            Add(event.record);
        else
            Replace(event.record);
    }
    const std::size_t droppedBefore = dropped_;
    while (count_ > most_)
        DropOldest();
    if (dropped_ != droppedBefore)
        emit DroppedCountChanged(dropped_);
}

int RequestsModel::GroupRow(std::uint64_t rootId) const
{
    const auto found = std::lower_bound(groups_.begin(), groups_.end(), rootId,
                                        [](const Group &group, std::uint64_t id) { return group.root.id < id; });
    if (found == groups_.end() || found->root.id != rootId)
        return -1;
    return static_cast<int>(found - groups_.begin());
}

void RequestsModel::Add(const RequestRecord &record)
{
    ++count_;
    const int parentRow = StartsGroup(record) ? -1 : GroupRow(record.navigation);
    if (parentRow < 0) {
        const int row = static_cast<int>(groups_.size());
        beginInsertRows({}, row, row);
        groups_.push_back({record, {}});
        endInsertRows();
        return;
    }
    Group &group = groups_[static_cast<std::size_t>(parentRow)];
    const int row = static_cast<int>(group.children.size());
    beginInsertRows(index(parentRow, 0), row, row);
    group.children.push_back(record);
    endInsertRows();
    // The row above counts what it holds.
    emit dataChanged(index(parentRow, Kind), index(parentRow, Kind));
}

void RequestsModel::Replace(const RequestRecord &record)
{
    if (const int row = GroupRow(record.id); row >= 0) {
        groups_[static_cast<std::size_t>(row)].root = record;
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        return;
    }
    const int parentRow = GroupRow(record.navigation);
    if (parentRow < 0)
        return;
    auto &children = groups_[static_cast<std::size_t>(parentRow)].children;
    const auto found = std::find_if(children.begin(), children.end(),
                                    [&record](const RequestRecord &child) { return child.id == record.id; });
    if (found == children.end())
        return;
    *found = record;
    const QModelIndex parent = index(parentRow, 0);
    const int row = static_cast<int>(found - children.begin());
    emit dataChanged(index(row, 0, parent), index(row, ColumnCount - 1, parent));
}

void RequestsModel::DropOldest()
{
    beginRemoveRows({}, 0, 0);
    const std::size_t held = 1 + groups_.front().children.size();
    groups_.pop_front();
    endRemoveRows();
    count_ -= held;
    dropped_ += held;
}

const RequestRecord *RequestsModel::RecordAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    if (index.internalId() == 0)
        return &groups_[static_cast<std::size_t>(index.row())].root;
    const int parentRow = GroupRow(index.internalId());
    if (parentRow < 0)
        return nullptr;
    return &groups_[static_cast<std::size_t>(parentRow)].children[static_cast<std::size_t>(index.row())];
}

std::vector<RequestRecord> RequestsModel::Records() const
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

// A row's internal id: 0 for a group's own row, the group's root id for
// the rows under it (which stays the same as older groups go).
QModelIndex RequestsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    if (!parent.isValid())
        return row < static_cast<int>(groups_.size()) ? createIndex(row, column, quintptr{0}) : QModelIndex();
    if (parent.internalId() != 0)
        return {};
    const Group &group = groups_[static_cast<std::size_t>(parent.row())];
    if (row >= static_cast<int>(group.children.size()))
        return {};
    return createIndex(row, column, static_cast<quintptr>(group.root.id));
}

QModelIndex RequestsModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    const int row = GroupRow(child.internalId());
    return row < 0 ? QModelIndex() : createIndex(row, 0, quintptr{0});
}

int RequestsModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return static_cast<int>(groups_.size());
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    return static_cast<int>(groups_[static_cast<std::size_t>(parent.row())].children.size());
}

int RequestsModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant RequestsModel::Display(const RequestRecord &record, int column, std::size_t childCount) const
{
    switch (column) {
    case Time: return TimeText(record.msSinceStart);
    case Method: return QString::fromLatin1(record.method);
    case Address: return record.url.toString();
    case Kind:
        return childCount == 0 ? KindText(record) : QStringLiteral("%1 (+%2)").arg(KindText(record)).arg(childCount);
    case Identity: return IdentityText(record);
    case Status: {
        const QString mark = OnScreenMark(record);
        const QString status = StatusText(record);
        if (mark.isEmpty())
            return status;
        return status.isEmpty() ? mark : status + QStringLiteral(" \u00b7 ") + mark;
    }
    default: return {};
    }
}

QVariant RequestsModel::data(const QModelIndex &index, int role) const
{
    const RequestRecord *record = RecordAt(index);
    if (!record)
        return {};
    const std::size_t childCount =
        index.internalId() == 0 ? groups_[static_cast<std::size_t>(index.row())].children.size() : 0;
    switch (role) {
    case Qt::DisplayRole:
        return Display(*record, index.column(), childCount);
    case Qt::ToolTipRole:
        return index.column() == Address ? record->url.toString() : IdentityText(*record);
    case Qt::BackgroundRole:
        return OnScreenMark(*record).isEmpty() ? QVariant() : QBrush(kOnScreenBackground);
    case Qt::ForegroundRole:
        return OnScreenMark(*record).isEmpty() ? QVariant() : QBrush(kOnScreenText);
    case Qt::FontRole:
        // What carries the identity stands out.
        if (CarriesBlock(*record)) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

QVariant RequestsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Time: return tr("Time (s)");
    case Method: return tr("Method");
    case Address: return tr("Address");
    case Kind: return tr("What");
    case Identity: return tr("Identity");
    case Status: return tr("Status");
    default: return {};
    }
}

QString OnScreenText(const std::optional<PageOnScreen> &page)
{
    if (!page || page->url.isEmpty())
        return RequestsModel::tr("On screen: no page yet.");
    const QString url = page->url.toString();
    const RequestRecord &made = page->madeBy;
    if (!page->fromHistory)
        return RequestsModel::tr("On screen: %1, the answer to request %2 (%3).")
            .arg(url, QString::number(made.id), IdentityText(made));
    if (made.id == 0)
        return RequestsModel::tr("On screen: %1, shown again from history without asking the server; the "
                                 "request that made it is not known.")
            .arg(url);
    // One arg() for all: an address's own %2 is no place holder.
    return RequestsModel::tr("On screen: %1, shown again from history without asking the server; made by "
                             "request %2 (%3).")
        .arg(url, QString::number(made.id), IdentityText(made));
}

RequestsFilter::RequestsFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    setRecursiveFilteringEnabled(true);
    setFilterKeyColumn(-1);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
}

void RequestsFilter::SetTopLevelOnly(bool topLevelOnly)
{
    topLevelOnly_ = topLevelOnly;
    invalidateFilter();
}

bool RequestsFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (topLevelOnly_) {
        const auto *model = static_cast<const RequestsModel *>(sourceModel());
        const RequestRecord *record = model->RecordAt(model->index(sourceRow, 0, sourceParent));
        if (record && !IsTopLevel(*record))
            return false;
    }
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

} // namespace quorlane
