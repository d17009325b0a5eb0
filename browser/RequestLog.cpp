// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestLog.h"

#include "TopLevelNavigation.h"

#include <QMetaObject>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInfo>

#include <utility>

namespace quorlane {
namespace {

bool Refused(Identity identity)
{
    return identity == Identity::RefusedSpeculative || identity == Identity::RefusedServiceWorker
        || identity == Identity::RefusedCancelled;
}

bool SameDocument(const QUrl &a, const QUrl &b)
{
    return a.adjusted(QUrl::RemoveFragment) == b.adjusted(QUrl::RemoveFragment);
}

} // namespace

RequestLog::RequestLog(QObject *parent) : QObject(parent), startedAt_(QDateTime::currentDateTimeUtc())
{
    clock_.start();
}

void RequestLog::PageMade(QWebEnginePage &page)
{
    pages_.insert(&page, PageState{.serial = ++lastPage_});
    connect(&page, &QObject::destroyed, this, [this, key = &page] {
        pages_.remove(key);
        if (shownPage_ == key)
            shownPage_ = nullptr;
    });
    connect(&page, &QWebEnginePage::lifecycleStateChanged, this,
            [this, key = &page](QWebEnginePage::LifecycleState state) {
                if (const auto found = pages_.find(key);
                    found != pages_.end() && state == QWebEnginePage::LifecycleState::Discarded)
                    found->letGo = true;
            });
}

void RequestLog::OpensNewWindow(const QObject &page)
{
    if (const auto state = pages_.find(&page); state != pages_.end())
        state->newWindow = true;
}

void RequestLog::SchedulePublish()
{
    if (publishing_)
        return;
    publishing_ = true;
    QMetaObject::invokeMethod(this, &RequestLog::Publish, Qt::QueuedConnection);
}

RequestRecord &RequestLog::Add(const QWebEngineUrlRequestInfo &info, const RequestFacts &facts)
{
    SchedulePublish();
    RequestRecord &record = batch_.emplace_back().record;
    record.id = ++lastId_;
    record.msSinceStart = clock_.elapsed();
    record.method = info.requestMethod();
    record.url = info.requestUrl();
    record.resourceType = facts.resourceType;
    record.kind = KindOfResource(facts.resourceType);
    return record;
}

void RequestLog::Begin(const QWebEngineUrlRequestInfo &info, const RequestFacts &facts, RequestTreatment treatment)
{
    RequestRecord &record = Add(info, facts);
    record.identity = IdentityOf(facts, treatment, RequestPage::None);
    begun_ = &info;
}

void RequestLog::OfPage(const QObject &page, const QWebEngineUrlRequestInfo &info, const RequestFacts &facts,
                        RequestTreatment treatment, RequestPage where, const TopLevelNavigation *navigation)
{
    const bool begun = begun_ == &info && !batch_.empty() && batch_.back().type == RequestEvent::Type::Request
        && batch_.back().record.id == lastId_;
    RequestRecord &record = begun ? batch_.back().record : Add(info, facts);
    begun_ = nullptr;
    record.resourceType = facts.resourceType;
    record.kind = KindOfResource(facts.resourceType);
    record.identity = IdentityOf(facts, treatment, where);
    record.onScreenPage = where == RequestPage::Shown;
    const auto state = pages_.find(&page);
    if (state == pages_.end())
        return;
    record.page = state->serial;
    if (IsTopLevel(record))
        FillTopLevel(record, *state, navigation);
    else
        record.navigation = state->navigation;
}

// A top-level request with the block starts a navigation, or is a hop of the
// one under way; either way it is the page's last, which the engine's reports
// are about.
void RequestLog::FillTopLevel(RequestRecord &record, PageState &state, const TopLevelNavigation *navigation)
{
    const bool hop = CarriesBlock(record) && navigation && navigation->requestSent;
    if (CarriesBlock(record) && navigation) {
        record.headersAdded = navigation->block;
        if (record.identity == Identity::XidWithheldByNetwork)
            std::erase_if(record.headersAdded, IsXidField);
        record.headersAdded.push_back({"Cache-Control", "max-age=0"});
        if (navigation->block.empty()) {
            record.identity = navigation->noBlockBecause;
            record.message = navigation->noBlockMessage;
        }
        record.kind = hop ? RequestKind::RedirectHop : navigation->kind;
    }
    if (!hop && state.newWindow && record.identity != Identity::RefusedCancelled) {
        record.kind = RequestKind::NewWindow;
        state.newWindow = false;
    }
    if (hop) {
        record.navigation = state.navigation;
    } else {
        record.navigation = record.id;
        state.navigation = record.id;
    }
    state.lastTopLevel = record;
    // A refused request makes no page; any other may, once answered.
    state.topLevelSinceLoadEnded = state.topLevelSinceLoadEnded || !Refused(record.identity);
}

void RequestLog::Update(const QObject &page, const std::function<bool(RequestRecord &)> &change)
{
    const auto state = pages_.find(&page);
    if (state == pages_.end() || !state->lastTopLevel)
        return;
    RequestRecord &last = *state->lastTopLevel;
    if (!change(last))
        return;
    // Not yet handed on: the request's own event carries the change.
    for (RequestEvent &event : batch_) {
        if (event.type == RequestEvent::Type::Request && event.record.id == last.id) {
            event.record = last;
            return;
        }
    }
    SchedulePublish();
    batch_.push_back({RequestEvent::Type::Update, last});
}

void RequestLog::Redirected(const QObject &page, const QUrl &target)
{
    Update(page, [&target](RequestRecord &record) {
        record.outcome = RequestOutcome::Redirected;
        record.redirectedTo = target;
        return true;
    });
}

// The engine tells the status of a response only where it made an error of
// it (4xx, 5xx): a page that loaded says nothing of its 200 or 203.
void RequestLog::LoadingChanged(QWebEnginePage &page, const QWebEngineLoadingInfo &info, bool onScreen)
{
    const auto status = info.status();
    if (const auto state = pages_.find(&page); state != pages_.end()) {
        state->loading = status == QWebEngineLoadingInfo::LoadStartedStatus;
        if (!state->loading)
            state->letGo = false;
    }
    if (status == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    Committed(page, onScreen);
    if (status != QWebEngineLoadingInfo::LoadSucceededStatus && status != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    Update(page, [&info, status](RequestRecord &record) {
        if (record.outcome != RequestOutcome::Pending)
            return false;
        record.outcome = status == QWebEngineLoadingInfo::LoadSucceededStatus ? RequestOutcome::Loaded
                                                                              : RequestOutcome::Failed;
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
            record.status = info.errorCode();
        else if (status == QWebEngineLoadingInfo::LoadFailedStatus)
            record.error = info.errorString();
        return true;
    });
}

// A load that ends with another page committed than at the end of the one
// before made it from its last top-level request, if one went out since; a
// load that commits none (a download, a 204, a stop) leaves the page shown.
void RequestLog::Committed(QWebEnginePage &page, bool onScreen)
{
    const auto state = pages_.find(&page);
    if (state == pages_.end())
        return;
    if (onScreen)
        shownPage_ = &page;
    const CommittedEntry entry = LastCommittedEntry(page);
    const bool fromRequest = std::exchange(state->topLevelSinceLoadEnded, false) && state->lastTopLevel
        && SameDocument(state->lastTopLevel->url, entry.url);
    if (entry == state->committed || entry.url.isEmpty())
        return;
    state->committed = entry;
    if (!fromRequest) {
        if (onScreen)
            ShowOnScreen(FromHistory(*state, entry));
        return;
    }
    const RequestRecord made = *state->lastTopLevel;
    if (made.kind != RequestKind::BackForward) {
        Answered(*state, entry, made, onScreen);
        return;
    }
    // The engine answers a history step's request from its cache where it
    // still holds the page (the history shows the page as it was), and the
    // server never sees it. The page's own navigation timing says so:
    // nothing transferred, or (Chromium 102, which counts the cached
    // response's size) no protocol spoken with a server for it.
    page.runJavaScript(QStringLiteral("(e => !!e && (e.transferSize === 0 || e.nextHopProtocol === ''))"
                                      "(performance.getEntriesByType('navigation')[0])"),
                       QWebEngineScript::ApplicationWorld,
                       [this, key = &page, entry, made](const QVariant &fromCache) {
                           const auto now = pages_.find(key);
                           if (now == pages_.end() || now->committed != entry)
                               return; // another page since
                           if (fromCache.toBool()) {
                               if (shownPage_ == key)
                                   ShowOnScreen(FromHistory(*now, entry));
                               return;
                           }
                           Answered(*now, entry, made, shownPage_ == key);
                       });
}

// The page is the answer to this request, and so is its history entry.
void RequestLog::Answered(PageState &state, const CommittedEntry &entry, const RequestRecord &made, bool onScreen)
{
    state.entries.insert(entry.index, made);
    if (onScreen)
        ShowOnScreen({.page = state.serial, .url = entry.url, .madeBy = made});
}

void RequestLog::WindowShown(QWebEnginePage &page)
{
    shownPage_ = &page;
    const auto state = pages_.find(&page);
    if (state == pages_.end() || state->loading || state->letGo)
        return;
    const CommittedEntry entry = LastCommittedEntry(page);
    if (entry.url.isEmpty() || entry.url.scheme() == u"about")
        ShowOnScreen({.page = state->serial, .url = {}});
    else
        ShowOnScreen(FromHistory(*state, entry));
}

// The request that made a history entry is known where the entry's address
// is still that of its answer: the engine's history may have dropped its
// oldest entries since, or a page moved within itself.
PageOnScreen RequestLog::FromHistory(const PageState &state, const CommittedEntry &entry) const
{
    PageOnScreen shown{.page = state.serial, .url = entry.url, .fromHistory = true};
    if (const auto made = state.entries.find(entry.index); made != state.entries.end() && SameDocument(made->url, entry.url))
        shown.madeBy = *made;
    return shown;
}

void RequestLog::ShowOnScreen(const PageOnScreen &page)
{
    SchedulePublish();
    onScreen_ = page;
}

void RequestLog::BecameDownload(const QObject &page)
{
    Update(page, [](RequestRecord &record) {
        record.outcome = RequestOutcome::Download;
        record.error.clear();
        return true;
    });
}

void RequestLog::Publish()
{
    publishing_ = false;
    begun_ = nullptr;
    std::vector<RequestEvent> batch;
    batch.swap(batch_);
    if (!batch.empty())
        emit Published(batch);
    if (const std::optional<PageOnScreen> shown = std::exchange(onScreen_, std::nullopt))
        emit OnScreen(*shown);
}

} // namespace quorlane
