// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RequestRecord.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

class QWebEngineLoadingInfo;
class QWebEngineUrlRequestInfo;

namespace quorlane {

struct TopLevelNavigation;

// A request recorded, or what the engine reported of one later.
struct RequestEvent {
    enum class Type { Request, Update };
    Type type = Type::Request;
    RequestRecord record;
};

// The pane's record of what it sent: one record per request, made by the
// interceptors at the moment the block is added or withheld, so it cannot
// disagree with the wire. Recording is an append to a batch; the batch is
// handed on (to the view, to --log) once the engine's call has returned, so
// the request path only pays for the append. Nothing is kept here beyond
// the batch and the last top-level record of each page.
//
// The engine asks the profile's interceptor about every request first, and
// the page's interceptor right after, on the same request, when the request
// has a page and the profile's left it untouched: Begin and OfPage follow
// that order, and a record OfPage does not complete stays a request of no page.
class RequestLog : public QObject {
    Q_OBJECT
public:
    explicit RequestLog(QObject *parent = nullptr);

    // A window of the pane, made for the engine to show a page in; a new
    // window's first navigation is recorded as such.
    void PageMade(const QObject &page);
    void OpensNewWindow(const QObject &page);

    void Begin(const QWebEngineUrlRequestInfo &info, const RequestFacts &facts, RequestTreatment treatment);
    // `navigation` is the page's top-level navigation as the request goes
    // out, before the request is counted as its own.
    void OfPage(const QObject &page, const QWebEngineUrlRequestInfo &info, const RequestFacts &facts,
                RequestTreatment treatment, RequestPage where, const TopLevelNavigation *navigation);

    // What the engine reports of a page's last top-level request.
    void Redirected(const QObject &page, const QUrl &target);
    void LoadEnded(const QObject &page, const QWebEngineLoadingInfo &info);
    void BecameDownload(const QObject &page);

    QDateTime StartedAt() const { return startedAt_; }

signals:
    void Published(const std::vector<quorlane::RequestEvent> &batch);

private:
    struct PageState {
        std::uint64_t serial = 0;
        std::uint64_t navigation = 0; // the top-level request its page came from
        bool newWindow = false;       // its first navigation is still to come
        std::optional<RequestRecord> lastTopLevel{};
    };
    RequestRecord &Add(const QWebEngineUrlRequestInfo &info, const RequestFacts &facts);
    void FillTopLevel(RequestRecord &record, PageState &state, const TopLevelNavigation *navigation);
    void Update(const QObject &page, const std::function<bool(RequestRecord &)> &change);
    void Publish();

    QElapsedTimer clock_;
    QDateTime startedAt_;
    std::uint64_t lastId_ = 0;
    std::uint64_t lastPage_ = 0;
    QHash<const QObject *, PageState> pages_;
    std::vector<RequestEvent> batch_;
    const QWebEngineUrlRequestInfo *begun_ = nullptr; // the request Begin recorded last
    bool publishing_ = false;
};

} // namespace quorlane
