// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RequestRecord.h"

#include <QDateTime>
#include <QJsonDocument>

#include <vector>

namespace quorlane {

class RequestStore;

// The requests as an HTTP Archive (HAR 1.2), as browsers' developer tools and
// proxies read it. Each entry's request headers are those the pane set on the
// request (the identity block and the revalidation header; the engine does
// not show the pane the rest), so X-XID appears on the entries that carried it
// only. What the engine does not report (a response's status where it made
// no error of it, its reason phrase, its headers, its timings, whether a
// sub-resource loaded at all) is given as HAR gives the unknown: status 0,
// an empty statusText, -1 for header and body sizes, 0 for times (which HAR
// sums and so takes no -1) and the content's size.
//
// Each top-level navigation is a page (its address as its title), and every
// entry names its page: a navigation's redirect hops, frames and
// sub-resources that of the navigation; a navigation whose own request is no
// longer held still has its page, titled so; the requests of no page of the
// pane (a download the engine resumed, say) share one page of their own,
// kNoPage, as importers expect every entry's page to be listed.
//
// Fields of the pane's own start with an underscore, as HAR asks: why the
// block was withheld, the kind of request, its navigation, what the engine
// reported of its end, and how many older requests are no longer held.
QJsonDocument HarOf(const std::vector<RequestRecord> &records, const QDateTime &startedAt, std::size_t dropped,
                    const QString &version);

inline constexpr char kNoPage[] = "no-page";

// The store's requests written to `path` as a HAR file, whole or not at all
// (a file that was there stays as it was when writing fails): the reason it
// could not be written, empty when it was.
QString SaveHar(RequestStore &store, const QString &path, const QString &version);

} // namespace quorlane
