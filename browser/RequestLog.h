// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CommittedEntry.h"
#include "RequestRecord.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineUrlRequestInfo;

namespace quorlane {

struct TopLevelNavigation;

// A request recorded, or what the engine reported of one later.
struct RequestEvent {
    enum class Type { Request, Update };
    Type type = Type::Request;
    RequestRecord record;
};

// The page the pane shows, and the top-level request whose answer made it.
struct PageOnScreen {
    std::uint64_t page = 0; // the pane's window it is in
    QUrl url;               // empty: the window has no page yet
    // The request, as it went out; id 0 when none this run made is known
    // (history the record has no entry for).
    RequestRecord madeBy{};
    // Shown again from history without asking the server: a window kept
    // out of sight shown again, a history step the engine answered from
    // its cache (its request went out of the pane, but no further).
    bool fromHistory = false;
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
//
// It also follows which page is on screen and which request made it: a
// page committed by a load whose top-level request went out was made by
// that request; one shown without asking the server (a kept window shown
// again, a history step the engine answered from its cache) by the request
// that made that history entry, as far as the record knows it.
class RequestLog : public QObject {
    Q_OBJECT
public:
    explicit RequestLog(QObject *parent = nullptr);

    // A window of the pane, made for the engine to show a page in; a new
    // window's first navigation is recorded as such.
    void PageMade(QWebEnginePage &page);
    void OpensNewWindow(const QObject &page);

    void Begin(const QWebEngineUrlRequestInfo &info, const RequestFacts &facts, RequestTreatment treatment);
    // `navigation` is the page's top-level navigation as the request goes
    // out, before the request is counted as its own.
    void OfPage(const QObject &page, const QWebEngineUrlRequestInfo &info, const RequestFacts &facts,
                RequestTreatment treatment, RequestPage where, const TopLevelNavigation *navigation);

    // What the engine reports of a page's last top-level request.
    void Redirected(const QObject &page, const QUrl &target);
    // The engine's report of a page's load; `onScreen`: the page is the one
    // the pane shows.
    void LoadingChanged(QWebEnginePage &page, const QWebEngineLoadingInfo &info, bool onScreen);
    void BecameDownload(const QObject &page);
    // A window of the pane is shown again, or for the first time. Where a
    // load is coming (the page is loading, or was let go of and the engine
    // loads it again as it is shown) its end says what is on screen.
    void WindowShown(QWebEnginePage &page);

    QDateTime StartedAt() const { return startedAt_; }

signals:
    void Published(const std::vector<quorlane::RequestEvent> &batch);
    // After the batch that holds the request that made it.
    void OnScreen(const quorlane::PageOnScreen &page);

private:
    struct PageState {
        std::uint64_t serial = 0;
        std::uint64_t navigation = 0; // the top-level request its page came from
        bool newWindow = false;       // its first navigation is still to come
        std::optional<RequestRecord> lastTopLevel{};
        bool topLevelSinceLoadEnded = false; // the next page committed comes from lastTopLevel
        bool loading = false;
        bool letGo = false; // discarded by the engine: shown, it loads its page again
        CommittedEntry committed{};          // as the last load ended
        // By history index: the request whose answer made that entry.
        QHash<int, RequestRecord> entries{};
    };
    RequestRecord &Add(const QWebEngineUrlRequestInfo &info, const RequestFacts &facts);
    void FillTopLevel(RequestRecord &record, PageState &state, const TopLevelNavigation *navigation);
    void Update(const QObject &page, const std::function<bool(RequestRecord &)> &change);
    void Committed(QWebEnginePage &page, bool onScreen);
    void Answered(PageState &state, const CommittedEntry &entry, const RequestRecord &made, bool onScreen);
    PageOnScreen FromHistory(const PageState &state, const CommittedEntry &entry) const;
    void ShowOnScreen(const PageOnScreen &page);
    void SchedulePublish();
    void Publish();

    QElapsedTimer clock_;
    QDateTime startedAt_;
    std::uint64_t lastId_ = 0;
    std::uint64_t lastPage_ = 0;
    QHash<const QObject *, PageState> pages_;
    std::vector<RequestEvent> batch_;
    std::optional<PageOnScreen> onScreen_; // to be handed on after the batch
    const QObject *shownPage_ = nullptr;   // the page the pane shows
    const QWebEngineUrlRequestInfo *begun_ = nullptr; // the request Begin recorded last
    bool publishing_ = false;
};

} // namespace quorlane
