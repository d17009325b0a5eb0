// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommittedEntry.h"

#include <QWebEngineHistory>
#include <QWebEnginePage>

namespace quorlane {

CommittedEntry LastCommittedEntry(const QWebEnginePage &page)
{
    const QWebEngineHistory &history = *page.history();
    const QWebEngineHistoryItem current = history.currentItem();
    return {.count = history.count(),
            .index = history.currentItemIndex(),
            .url = current.isValid() ? current.url() : QUrl(),
            .committedAt = current.isValid() ? current.lastVisited() : QDateTime()};
}

} // namespace quorlane
