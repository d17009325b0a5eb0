// SPDX-License-Identifier: GPL-3.0-or-later
#include "PaneWindows.h"

#include "EnginePage.h"
#include "PaneView.h"

#include <QLayout>
#include <QWebEngineHistory>
#include <QWebEngineScript>

#include <algorithm>

namespace quorlane {
namespace {

// The same page of the same history: a visit again by Back and Forward counts.
bool SamePlace(const CommittedEntry &a, const CommittedEntry &b)
{
    return a.count == b.count && a.index == b.index && a.url == b.url;
}

} // namespace

PaneWindows::PaneWindows(QWidget &pane, std::function<void(const Window &)> show)
    : pane_(pane)
    , show_(std::move(show))
{
}

PaneWindows::~PaneWindows()
{
    std::vector<Window> all = openers_;
    all.insert(all.end(), spent_.begin(), spent_.end());
    all.push_back(shown_);
    if (forward_)
        all.push_back(*forward_);
    for (const Window &window : all) {
        delete window.view;
        delete window.page;
    }
    for (const QPointer<QObject> &object : ended_)
        delete object.data();
}

bool PaneWindows::IsOpenerOfShown(const EnginePage &page) const
{
    return !openers_.empty() && openers_.back().page == &page;
}

std::size_t PaneWindows::WindowsKept() const
{
    return openers_.size() + (forward_ ? 1 : 0);
}

void PaneWindows::Open(EnginePage *opened)
{
    if (forward_) {
        End(*forward_);
        forward_.reset();
    }
    returnedTo_.reset();
    if (!openers_.empty())
        PutOutOfSight(openers_.back(), false);
    openers_.push_back(shown_);
    if (openers_.size() > kMostWindowsKept) {
        End(openers_.front());
        openers_.erase(openers_.begin());
    }
    BringIntoSight({opened, nullptr});
    PutOutOfSight(openers_.back(), true);
}

void PaneWindows::RestOpener()
{
    if (openers_.empty())
        return;
    EnginePage &opener = *openers_.back().page;
    if (opener.lifecycleState() == QWebEnginePage::LifecycleState::Active && !opener.isVisible())
        opener.setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
}

void PaneWindows::ReturnToOpener(Leaving how)
{
    const Window leaving = shown_;
    const Window opener = openers_.back();
    openers_.pop_back();
    if (forward_) {
        End(*forward_);
        forward_.reset();
    }
    BringIntoSight(opener);
    if (how == Leaving::ByBack) {
        forward_ = leaving;
        PutOutOfSight(*forward_, false);
    } else if (how == Leaving::MadeNoPage) {
        Spend(leaving);
    } else {
        End(leaving);
    }
    returnedTo_.reset();
    if (how != Leaving::MadeNoPage)
        returnedTo_ = LastCommittedEntry(*opener.page);
}

bool PaneWindows::ForwardIsCutAtReturn() const
{
    return returnedTo_ && SamePlace(LastCommittedEntry(*shown_.page), *returnedTo_);
}

void PaneWindows::ForwardToWindow()
{
    const Window window = *forward_;
    forward_.reset();
    returnedTo_.reset();
    openers_.push_back(shown_);
    BringIntoSight(window);
    PutOutOfSight(openers_.back(), true);
    RestOpener();
}

void PaneWindows::DownloadAnswered(const QWebEnginePage *page)
{
    const auto spent = std::find_if(spent_.begin(), spent_.end(), [page](const Window &w) { return w.page == page; });
    if (spent == spent_.end())
        return;
    End(*spent);
    spent_.erase(spent);
}

void PaneWindows::RestIfKept(EnginePage &page)
{
    if (IsOpenerOfShown(page) && !page.loadInProgress)
        RestOpener();
}

void PaneWindows::PutOutOfSight(Window &window, bool live)
{
    window.page->SetOutOfSight(true);
    window.page->setAudioMuted(true);
    if (window.view)
        window.view->hide();
    if (live)
        return;
    if (window.view) {
        window.view->deleteLater();
        window.view = nullptr;
    }
    if (window.page->lifecycleState() != QWebEnginePage::LifecycleState::Discarded && !window.page->isVisible())
        window.page->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
}

void PaneWindows::BringIntoSight(Window window)
{
    // Read before a view is given the page, which may wake it already.
    window.page->backFromRest = window.page->lifecycleState() == QWebEnginePage::LifecycleState::Discarded;
    if (!window.view) {
        window.view = new PaneView(&pane_);
        window.view->hide();
        window.view->SetPage(window.page);
        pane_.layout()->addWidget(window.view);
    }
    window.page->SetOutOfSight(false);
    window.page->setAudioMuted(false);
    shown_ = window;
    show_(window);
}

// Stopped first: what it still had under way (a slow page, its timers'
// requests) goes with it.
void PaneWindows::End(Window window)
{
    window.page->SetOutOfSight(true);
    window.page->triggerAction(QWebEnginePage::Stop);
    if (window.view) {
        window.view->hide();
        window.view->deleteLater();
        ended_.emplace_back(window.view);
    }
    window.page->deleteLater();
    ended_.emplace_back(window.page);
    std::erase_if(ended_, [](const QPointer<QObject> &object) { return object.isNull(); });
}

void PaneWindows::Spend(Window window)
{
    window.page->SetOutOfSight(true);
    window.page->setAudioMuted(true);
    if (window.view)
        window.view->hide();
    // The next link aimed at its name opens a window again. Set from a
    // world of the control's own; the page's window is empty anyway.
    window.page->runJavaScript(QStringLiteral("window.name = ''"), QWebEngineScript::ApplicationWorld);
    spent_.push_back(window);
    if (spent_.size() > kMostWindowsSpent) {
        End(spent_.front());
        spent_.erase(spent_.begin());
    }
}

} // namespace quorlane
