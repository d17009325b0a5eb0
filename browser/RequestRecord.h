// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HeaderLines.h"
#include "RequestDecision.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <vector>

namespace quorlane {

// What a request of the pane is, as the user would name it.
enum class RequestKind : std::uint8_t {
    Typed,       // GO!, the address on the command line
    Tools,       // typed by other means: the developer tools
    Link,
    Form,
    PageMove,    // the page's own move: a script, a refresh
    Reload,
    BackForward,
    NewWindow,   // the first navigation of a window a page opened
    RedirectHop, // a server's redirect, a hop of the navigation before it
    SavedLink,   // a link the user saves from the pane's menu
    Frame,
    SubResource, // with its resource type
    Other,       // a top-level request the pane did not announce
};

// Why a request went without the identity block, or that it carries it.
enum class Identity : std::uint8_t {
    Added,                // X-XID and Accept-Language added
    XidWithheldByNetwork, // Accept-Language added; the network in force lets no carrier add X-XID
    Frame,                // frames never carry it
    SubResource,          // nor do images, scripts, fetches and the like
    InvalidXid,           // the XID field holds no valid XID: its message was shown
    NoBlockGiven,         // the window's handler gave the navigation no block
    OutOfSight,           // the request of a page not shown
    NoPage,               // the request of no page (a download the engine resumes)
    NotAwaited,           // a top-level request no announced navigation is due to make
    RefusedSpeculative,   // refused: fetched ahead of a navigation not made
    RefusedServiceWorker, // refused: a service worker's script or its preload
    RefusedCancelled,     // refused: its navigation was cancelled when announced
};

// Where the request came from, as far as the pane knows it.
enum class RequestPage : std::uint8_t { None, Shown, OutOfSight };

// How a request ended, where the engine says so.
enum class RequestOutcome : std::uint8_t { Pending, Loaded, Failed, Redirected, Download };

// One request of the pane, recorded where its block was added or withheld.
struct RequestRecord {
    std::uint64_t id = 0;         // 1, 2, ... in the order the requests went out
    std::uint64_t navigation = 0; // the top-level request it stands under (0: none, or itself)
    std::uint64_t page = 0;       // the pane's window it came from (0: none)
    qint64 msSinceStart = 0;
    QByteArray method;
    QUrl url;
    RequestKind kind = RequestKind::Other;
    QWebEngineUrlRequestInfo::ResourceType resourceType = QWebEngineUrlRequestInfo::ResourceTypeUnknown;
    Identity identity = Identity::NotAwaited;
    std::vector<HeaderField> headersAdded; // as set on the request, Cache-Control included
    QString message;                       // the message the user was shown, if any
    bool onScreenPage = false;             // its page was the one shown when it went out
    // Filled in later, from what the engine reports.
    RequestOutcome outcome = RequestOutcome::Pending;
    int status = 0; // HTTP status, where the engine reports one
    QUrl redirectedTo;
    QString error;
};

// Why a request goes out as the decision says: the decision's own facts and
// treatment, and the page it came from.
Identity IdentityOf(const RequestFacts &facts, RequestTreatment treatment, RequestPage page);

// The kind of a request that carries no navigation of the pane's own.
RequestKind KindOfResource(QWebEngineUrlRequestInfo::ResourceType type);

bool IsTopLevel(const RequestRecord &record);
bool CarriesBlock(const RequestRecord &record);
QString HeaderValue(const RequestRecord &record, std::string_view name);

// Short names, used alike in the view, the JSON lines and the HAR file.
QString KindName(RequestKind kind);
QString IdentityName(Identity identity);
QString ResourceTypeName(QWebEngineUrlRequestInfo::ResourceType type);
QString OutcomeName(RequestOutcome outcome);
// A sentence for the view: the values added, or none and why.
QString IdentityText(const RequestRecord &record);

// The record as one JSON object; `event` says whether the request is going
// out ("request") or what the engine reported of it later ("update").
QJsonObject RecordJson(const RequestRecord &record, const QString &event);

} // namespace quorlane
