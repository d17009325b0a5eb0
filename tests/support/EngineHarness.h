// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browser/TWebBrowser.h"
#include "support/TestHttpServer.h"

#include <QPoint>
#include <QString>
#include <QVariant>

#include <string>

namespace quorlane::test {

// Waits, processing events, until the condition holds or the time is up.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 15000);

// Runs a script in the pane's page and waits for its result.
QVariant RunScript(TWebBrowser &browser, const QString &script);

// Clicks an element of the page with a real mouse click, as a person would.
void ClickElement(TWebBrowser &browser, const QString &elementId);

// Opens the pane's menu on the link at `point` with a real right click and
// chooses Save link, as a person would; false when the menu never came.
bool SaveLinkFromPanesMenu(TWebBrowser &browser, QPoint point);

// Requests to a path that carry the given header.
std::size_t CountWithHeader(const std::vector<RecordedRequest> &requests, const std::string &header);

} // namespace quorlane::test
