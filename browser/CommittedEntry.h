// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QUrl>

class QWebEnginePage;

namespace quorlane {

// The page the engine committed last, as the engine's history holds it:
// which entry, at which address, and when it was committed. The engine
// stamps each commit later than the one before, also a reload or a
// replacement of the same entry, so two readings differ exactly when a page
// was committed between them.
struct CommittedEntry {
    int count = 0;
    int index = -1;
    QUrl url;
    QDateTime committedAt;
    bool operator==(const CommittedEntry &) const = default;
};

CommittedEntry LastCommittedEntry(const QWebEnginePage &page);

} // namespace quorlane
