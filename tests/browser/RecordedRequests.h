// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the pane's record handed on, as a reader of it (the Requests window,
// --log) sees it: each request as it went out, what was reported of it
// later, and which page was on screen.
#include "browser/RequestLog.h"

#include <QObject>

#include <string>
#include <vector>

namespace quorlane::test {

struct RecordedRequests {
    explicit RecordedRequests(RequestLog &log)
    {
        QObject::connect(&log, &RequestLog::Published, &log, [this](const std::vector<RequestEvent> &batch) {
            for (const RequestEvent &event : batch)
                (event.type == RequestEvent::Type::Request ? records : updates).push_back(event.record);
        });
        QObject::connect(&log, &RequestLog::OnScreen, &log, [this](const PageOnScreen &page) { onScreen.push_back(page); });
    }

    // The records of requests to this address, in the order they went out.
    std::vector<RequestRecord> To(const std::string &url) const
    {
        std::vector<RequestRecord> found;
        for (const RequestRecord &record : records) {
            if (record.url.toString().toStdString() == url)
                found.push_back(record);
        }
        return found;
    }

    // The last that the engine reported of a request, or the request as it went out.
    RequestRecord Latest(const RequestRecord &record) const
    {
        RequestRecord latest = record;
        for (const RequestRecord &update : updates) {
            if (update.id == record.id)
                latest = update;
        }
        return latest;
    }

    std::vector<RequestRecord> records;
    std::vector<RequestRecord> updates;
    std::vector<PageOnScreen> onScreen;
};

} // namespace quorlane::test
