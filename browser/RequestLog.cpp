// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestLog.h"

#include "TopLevelNavigation.h"

#include <QMetaObject>
#include <QWebEngineLoadingInfo>
#include <QWebEngineUrlRequestInfo>

namespace quorlane {

RequestLog::RequestLog(QObject *parent) : QObject(parent), startedAt_(QDateTime::currentDateTimeUtc())
{
    clock_.start();
}

void RequestLog::PageMade(const QObject &page)
{
    pages_.insert(&page, PageState{.serial = ++lastPage_});
    connect(&page, &QObject::destroyed, this, [this, key = &page] { pages_.remove(key); });
}

void RequestLog::OpensNewWindow(const QObject &page)
{
    if (const auto state = pages_.find(&page); state != pages_.end())
        state->newWindow = true;
}

RequestRecord &RequestLog::Add(const QWebEngineUrlRequestInfo &info, const RequestFacts &facts)
{
    if (!publishing_) {
        publishing_ = true;
        QMetaObject::invokeMethod(this, &RequestLog::Publish, Qt::QueuedConnection);
    }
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
    if (!publishing_) {
        publishing_ = true;
        QMetaObject::invokeMethod(this, &RequestLog::Publish, Qt::QueuedConnection);
    }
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
void RequestLog::LoadEnded(const QObject &page, const QWebEngineLoadingInfo &info)
{
    const auto status = info.status();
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
}

} // namespace quorlane
