// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RequestRecord.h"

#include <QDateTime>
#include <QJsonDocument>

#include <vector>

namespace quorlane {

// The requests as an HTTP Archive (HAR 1.2), as browsers' developer tools and
// proxies read it. Each entry's request headers are those the pane set on the
// request (the identity block and the revalidation header; the engine does
// not show the pane the rest), so X-XID appears on the entries that carried it
// only. What the engine does not report (a response's status where it made
// no error of it, its headers, its timings) is given as HAR gives the
// unknown: status 0, -1 for header and body sizes, 0 for times (which HAR
// sums and so takes no -1) and the content's size. Fields of the pane's own start
// with an underscore, as HAR asks: why the block was withheld, the kind of
// request, and how many older requests the log no longer holds.
QJsonDocument HarOf(const std::vector<RequestRecord> &records, const QDateTime &startedAt, std::size_t dropped,
                    const QString &version);

} // namespace quorlane
