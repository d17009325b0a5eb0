// SPDX-License-Identifier: GPL-3.0-or-later
#include "PaneWindows.h"

#include "EnginePage.h"
#include "PaneView.h"
#include "WindowDecisions.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTimer>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>

#include <algorithm>

namespace quorlane {
namespace {

// The same entry of the same history: a visit again by Back and Forward
// counts, and so does the page's own change of its entry (an address
// rewritten, a replacement, a reload through a redirect).
bool SameEntry(const CommittedEntry &a, const CommittedEntry &b)
{
    return a.count == b.count && a.index == b.index;
}

bool HasFocusWithin(const QWidget &widget)
{
    const QWidget *focused = QApplication::focusWidget();
    return focused && (focused == &widget || widget.isAncestorOf(focused));
}

} // namespace

PaneWindows::PaneWindows(QWidget &pane, MakePage makePage, AnswersBody answersBody, std::size_t mostKept)
    : makePage_(std::move(makePage))
    , answersBody_(std::move(answersBody))
    , mostKept_(mostKept)
{
    stack_ = new QStackedWidget(&pane);
    firstView_ = new PaneView(stack_);
    stack_->addWidget(firstView_);
}

PaneWindows::~PaneWindows()
{
    Clear();
}

QWidget *PaneWindows::Views() const
{
    return stack_;
}

void PaneWindows::Start()
{
    EnginePage *first = Make();
    windows_[first].view = firstView_;
    shown_ = first;
}

void PaneWindows::EndAll()
{
    Clear();
    firstView_ = new PaneView(stack_);
    stack_->addWidget(firstView_);
    stack_->setCurrentWidget(firstView_);
}

// Every window goes, its view first, now: the profile goes after them.
void PaneWindows::Clear()
{
    std::vector<EnginePage *> all = openers_;
    all.insert(all.end(), spent_.begin(), spent_.end());
    for (EnginePage *page : {shown_, forward_}) {
        if (page)
            all.push_back(page);
    }
    for (EnginePage *page : all) {
        page->SetOutOfSight(true);
        if (PaneView *view = windows_.at(page).view) {
            stack_->removeWidget(view);
            delete view;
        }
        delete page;
    }
    for (const QPointer<QObject> &ended : ended_)
        delete ended.data();
    ended_.clear();
    windows_.clear();
    openers_.clear();
    spent_.clear();
    forward_ = nullptr;
    shown_ = nullptr;
    returnedTo_.reset();
    firstView_ = nullptr;
}

PaneView *PaneWindows::ShownView() const
{
    if (!shown_)
        return firstView_;
    return windows_.at(shown_).view;
}

bool PaneWindows::IsOpenerOfShown(const EnginePage &page) const
{
    return !openers_.empty() && openers_.back() == &page;
}

std::size_t PaneWindows::WindowsKept() const
{
    return openers_.size() + (forward_ ? 1 : 0);
}

bool PaneWindows::Loading(const EnginePage &page) const
{
    const auto window = windows_.find(&page);
    return window != windows_.end() && window->second.loading;
}

bool PaneWindows::ShownHasStopped() const
{
    return shown_ && windows_.at(shown_).stopped;
}

bool PaneWindows::ForwardIsCutAtReturn() const
{
    return shown_ && returnedTo_ && SameEntry(LastCommittedEntry(*shown_), *returnedTo_);
}

bool PaneWindows::MadeNoPage(const EnginePage &page)
{
    const QUrl shown = LastCommittedEntry(page).url;
    return shown.isEmpty() || shown.scheme() == u"about";
}

// Each page learns here what its window's life needs of it.
EnginePage *PaneWindows::Make()
{
    EnginePage *page = makePage_();
    windows_.emplace(page, Window{});
    // A window moved out of sight rests at its commit, which the engine
    // reports with the address and the load's progress.
    connect(page, &QWebEnginePage::urlChanged, this, [this, page] { RestIfCommitted(*page); });
    connect(page, &QWebEnginePage::loadProgress, this, [this, page] { RestIfCommitted(*page); });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this, page](QWebEnginePage::RenderProcessTerminationStatus status) {
                RendererEnded(*page, status != QWebEnginePage::NormalTerminationStatus);
            });
    // Once the engine's call has returned: the window may end, and with it the page.
    connect(page, &QWebEnginePage::windowCloseRequested, this, [this, page] { CloseRequested(*page); },
            Qt::QueuedConnection);
    return page;
}

void PaneWindows::Open(QWebEngineNewWindowRequest &request)
{
    EnginePage *opened = Make();
    EnginePage *opener = shown_;
    End(std::exchange(forward_, nullptr));
    returnedTo_.reset();
    PushOpener(*opener);
    // Its navigation is under way from now on: the address it shows while
    // loading is not a completed one.
    windows_.at(opened).loading = true;
    BringIntoSight(*opened);
    opened->OpenNewWindowHere(request);
    // Only now does the engine know the ties between the two; and the
    // opener's contents may not go while it is telling of the new window.
    RestLater(*opener);
    emit Shown(false);
    emit Changed();
}

void PaneWindows::ReturnToOpener()
{
    if (openers_.empty())
        return;
    if (!MadeNoPage(*shown_))
        Leave(Leaving::ByBack);
    else
        Leave(windows_.at(shown_).loading ? Leaving::Closed : Leaving::MadeNoPage);
}

// A window out of sight closes itself only where it runs (the developer
// tools keep it from freezing): it ends, and Back and Forward pass it by.
void PaneWindows::CloseRequested(EnginePage &page)
{
    if (IsShown(page)) {
        if (HasOpener())
            Leave(Leaving::Closed);
        return;
    }
    if (!windows_.count(&page))
        return;
    if (forward_ == &page)
        forward_ = nullptr;
    std::erase(openers_, &page);
    std::erase(spent_, &page);
    End(&page);
    emit Changed();
}

void PaneWindows::Leave(Leaving how)
{
    EnginePage *leaving = shown_;
    EnginePage *opener = openers_.back();
    openers_.pop_back();
    End(std::exchange(forward_, nullptr));
    BringIntoSight(*opener);
    switch (how) {
    case Leaving::ByBack:
        forward_ = leaving;
        RestLater(*leaving);
        break;
    case Leaving::Closed:
        End(leaving);
        break;
    case Leaving::MadeNoPage:
        Spend(*leaving);
        break;
    }
    returnedTo_.reset();
    if (how != Leaving::MadeNoPage)
        returnedTo_ = LastCommittedEntry(*opener);
    emit Shown(true);
    emit Changed();
}

void PaneWindows::ForwardToWindow()
{
    if (!CanGoForwardToWindow())
        return;
    EnginePage *window = std::exchange(forward_, nullptr);
    EnginePage *opener = shown_;
    returnedTo_.reset();
    PushOpener(*opener);
    BringIntoSight(*window);
    RestLater(*opener);
    emit Shown(true);
    emit Changed();
}

// Under the window about to be shown; beyond the bound, the earliest ends.
void PaneWindows::PushOpener(EnginePage &opener)
{
    openers_.push_back(&opener);
    if (openers_.size() + (forward_ ? 1 : 0) > mostKept_) {
        End(openers_.front());
        openers_.erase(openers_.begin());
    }
}

void PaneWindows::LoadingChanged(EnginePage &page, QWebEngineLoadingInfo::LoadStatus status)
{
    const auto found = windows_.find(&page);
    if (found == windows_.end())
        return;
    Window &window = found->second;
    window.loading = status == QWebEngineLoadingInfo::LoadStartedStatus;
    if (window.loading) {
        window.stopped = false;
        return;
    }
    if (!PaneWindows::MadeNoPage(page))
        AskForOpener(page);
    if (!IsShown(page)) {
        // A move out of sight that ended without a commit (a 204, an error) rests too.
        if (window.movingFrom) {
            window.movingFrom.reset();
            RestLater(page);
        }
        return;
    }
    if (HasOpener() && MadeNoPage(page)) {
        // Its navigation became a download, or was answered with no page:
        // the window ends, back to the page the user asked from, as a
        // browser closes the window. Once the engine's call has returned.
        QTimer::singleShot(0, this, [this, ended = QPointer<EnginePage>(&page)] {
            if (ended && IsShown(*ended) && !Loading(*ended) && HasOpener() && MadeNoPage(*ended))
                Leave(Leaving::MadeNoPage);
        });
    }
}

// The engine says nothing of a page's opener: the page's window does, in
// a world of the control's own, which the page's scripts do not see.
void PaneWindows::AskForOpener(EnginePage &page)
{
    if (page.lifecycleState() == QWebEnginePage::LifecycleState::Discarded)
        return; // no window to ask: shown again, its page comes and is asked then
    page.runJavaScript(QStringLiteral("window.opener !== null"), QWebEngineScript::ApplicationWorld,
                       [this, asked = QPointer<EnginePage>(&page)](const QVariant &answer) {
                           // A page that ends first answers nothing, from inside its destructor.
                           if (answer.typeId() == QMetaType::Bool && asked)
                               OpenerKnown(*asked, answer.toBool());
                       });
}

// A window with no opener ties neither itself nor the window under it.
void PaneWindows::OpenerKnown(EnginePage &page, bool hasOpener)
{
    const auto found = windows_.find(&page);
    if (found == windows_.end() || found->second.hasOpener == hasOpener)
        return;
    found->second.hasOpener = hasOpener;
    if (hasOpener)
        return;
    for (EnginePage *window : {&page, Below(page)}) {
        if (window && !IsShown(*window))
            RestLater(*window);
    }
}

bool PaneWindows::Tied(const EnginePage *page) const
{
    const auto found = page ? windows_.find(page) : windows_.end();
    return found != windows_.end() && found->second.hasOpener.value_or(true);
}

// The window a window opened, which is over it in the pane; and the one
// that opened it.
EnginePage *PaneWindows::Above(const EnginePage &page) const
{
    const auto at = std::find(openers_.begin(), openers_.end(), &page);
    if (at == openers_.end())
        return nullptr;
    return std::next(at) == openers_.end() ? shown_ : *std::next(at);
}

EnginePage *PaneWindows::Below(const EnginePage &page) const
{
    if (&page == shown_ || &page == forward_)
        return &page == shown_ ? (openers_.empty() ? nullptr : openers_.back()) : shown_;
    const auto at = std::find(openers_.begin(), openers_.end(), &page);
    return at == openers_.end() || at == openers_.begin() ? nullptr : *std::prev(at);
}

void PaneWindows::RendererEnded(EnginePage &page, bool abnormally)
{
    const auto found = windows_.find(&page);
    if (found == windows_.end())
        return;
    found->second.stopped = abnormally;
    if (IsShown(page) && abnormally)
        emit ShownStopped();
}

void PaneWindows::DownloadAnswered(const QWebEnginePage *page)
{
    const auto spent = std::find(spent_.begin(), spent_.end(), page);
    if (spent == spent_.end())
        return;
    End(*spent);
    spent_.erase(spent);
}

bool PaneWindows::TakesEngineLoad(EnginePage &page, bool reload)
{
    Window &window = windows_.at(&page);
    if (!window.backFromRest || !reload)
        return true;
    window.backFromRest = false;
    // The answer to a form is never posted again unasked: the engine's
    // own load shows its copy.
    if (answersBody_(page))
        return true;
    QMetaObject::invokeMethod(
        &page, [&page] { page.triggerAction(QWebEnginePage::Reload); }, Qt::QueuedConnection);
    return false;
}

void PaneWindows::MoveAccepted(EnginePage &page)
{
    Window &window = windows_.at(&page);
    window.movingFrom = LastCommittedEntry(page);
}

// At its commit the page it was moved to is there, and nothing of the one
// before runs on: it rests again, out of sight.
void PaneWindows::RestIfCommitted(EnginePage &page)
{
    const auto found = windows_.find(&page);
    if (found == windows_.end() || !found->second.movingFrom)
        return;
    if (LastCommittedEntry(page) == *found->second.movingFrom)
        return;
    found->second.movingFrom.reset();
    RestLater(page);
}

// Once the engine's call has returned: the page's contents may be let go of.
void PaneWindows::RestLater(EnginePage &page)
{
    if (!IsShown(page)) {
        page.SetOutOfSight(true); // it asks the user nothing from now on
        page.setAudioMuted(true);
    }
    QTimer::singleShot(0, this, [this, page = QPointer<EnginePage>(&page)] {
        if (page && !IsShown(*page) && windows_.count(page.data()) && !windows_.at(page.data()).movingFrom
            && std::find(spent_.begin(), spent_.end(), page.data()) == spent_.end())
            Rest(*page);
    });
}

// Out of sight, kept as KeepingOutOfSight says from what the engine tells.
void PaneWindows::Rest(EnginePage &page)
{
    Window &window = windows_.at(&page);
    page.SetOutOfSight(true);
    page.setAudioMuted(true);
    if (window.movingFrom || page.isVisible())
        return;
    if (page.lifecycleState() == QWebEnginePage::LifecycleState::Active)
        page.setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
    const OutOfSightFacts facts{
        .engineRefusesToFreeze = page.lifecycleState() == QWebEnginePage::LifecycleState::Active,
        .tied = Tied(&page) || Tied(Above(page)),
        .engineKeepsIt = page.recommendedState() != QWebEnginePage::LifecycleState::Discarded,
        .answersBody = answersBody_(page),
    };
    if (page.lifecycleState() == QWebEnginePage::LifecycleState::Discarded
        || KeepingOutOfSight(facts) != Keeping::LetGo)
        return;
    if (window.view) {
        stack_->removeWidget(window.view);
        window.view->deleteLater();
        window.view = nullptr;
    }
    page.setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
}

void PaneWindows::BringIntoSight(EnginePage &page)
{
    Window &window = windows_.at(&page);
    // Read before a view is given the page, which wakes it.
    window.backFromRest = page.lifecycleState() == QWebEnginePage::LifecycleState::Discarded;
    const bool paneHadFocus = HasFocusWithin(*stack_);
    PaneView *before = ShownView();
    if (!window.view) {
        window.view = new PaneView(stack_);
        window.view->SetPage(&page);
        stack_->addWidget(window.view);
    }
    page.SetOutOfSight(false);
    page.setAudioMuted(false);
    shown_ = &page;
    stack_->setCurrentWidget(window.view);
    // The view shown takes the place of the one before in the keyboard's order.
    if (before && before != window.view)
        QWidget::setTabOrder(before, window.view);
    if (paneHadFocus)
        window.view->setFocus(Qt::OtherFocusReason);
}

// Stopped first: what it still had under way (a slow page, its timers'
// requests) goes with it. A question open on its behalf keeps the page
// until it is answered: the question's own event loop is on the stack.
void PaneWindows::End(EnginePage *page)
{
    if (!page)
        return;
    const auto found = windows_.find(page);
    PaneView *view = found != windows_.end() ? found->second.view : nullptr;
    if (found != windows_.end())
        windows_.erase(found);
    page->SetOutOfSight(true);
    page->triggerAction(QWebEnginePage::Stop);
    if (view) {
        stack_->removeWidget(view);
        view->hide();
        ended_.emplace_back(view);
    }
    ended_.emplace_back(page);
    std::erase_if(ended_, [](const QPointer<QObject> &object) { return object.isNull(); });
    const auto deleteWhenFree = [page, view = QPointer<PaneView>(view)] {
        if (view)
            view->deleteLater();
        page->deleteLater();
    };
    if (page->AskingUser())
        connect(page, &EnginePage::UserAnswered, page, deleteWhenFree, Qt::QueuedConnection);
    else
        deleteWhenFree();
}

void PaneWindows::Spend(EnginePage &page)
{
    Window &window = windows_.at(&page);
    page.SetOutOfSight(true);
    page.setAudioMuted(true);
    if (window.view) {
        stack_->removeWidget(window.view);
        window.view->deleteLater();
        window.view = nullptr;
    }
    // The next link aimed at its name opens a window again. Set from a
    // world of the control's own; the page's window is empty anyway.
    // Frozen once that is done: nothing of it runs on.
    page.runJavaScript(QStringLiteral("window.name = ''"), QWebEngineScript::ApplicationWorld,
                       [spent = QPointer<EnginePage>(&page)](const QVariant &answer) {
                           if (answer.isValid() && spent && spent->OutOfSight()
                               && spent->lifecycleState() == QWebEnginePage::LifecycleState::Active)
                               spent->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
                       });
    spent_.push_back(&page);
    if (spent_.size() > kMostWindowsSpent) {
        End(spent_.front());
        spent_.erase(spent_.begin());
    }
}

} // namespace quorlane
