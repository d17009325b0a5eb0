// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CommittedEntry.h"

#include <QObject>
#include <QPointer>
#include <QWebEngineLoadingInfo>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class QStackedWidget;
class QWebEngineNewWindowRequest;
class QWidget;

namespace quorlane {

class EnginePage;
class PaneView;

// The windows of the pane, kept as a handset's browser keeps its tabs: it
// shows one page at a time. It makes each window's page (through the
// control's factory) and view, and is the one that knows which is shown.
// A new window comes over the one that opened it; Back from its first page,
// or its own window.close(), shows the opener again. What is out of sight
// is quiet and bounded:
// - a window out of sight is frozen (its timers and tasks stop) or let go of
//   (the engine keeps only its address and history, and loads its page
//   again, announced and with the block of that moment, when it is shown),
//   as KeepingOutOfSight decides from the engine's facts: a window that
//   another can script (its opener, a sign-in window it opened), with
//   unsaved input, or showing a form's answer, stays frozen;
// - only the window under the one shown may move while out of sight, and
//   only as the shown one moves it: it is frozen again at the commit;
// - at most `mostKept` windows are kept out of sight; the earliest ends;
// - the window Back has left is kept for Forward until the opener moves on;
//   one closed by its page, or that made no page, ends.
// A window that ends is stopped at once and goes once the engine's signals
// have returned and no question is open on its behalf; its name is free at
// once for the next link aimed at it.
// Every change is complete before Changed() is raised.
class PaneWindows : public QObject {
    Q_OBJECT
public:
    using MakePage = std::function<EnginePage *()>;
    // Whether the window's page is the answer to a request with a body (the record knows).
    using AnswersBody = std::function<bool(const EnginePage &)>;
    static constexpr std::size_t kMostWindowsKept = 32;

    PaneWindows(QWidget &pane, MakePage makePage, AnswersBody answersBody, std::size_t mostKept = kMostWindowsKept);
    ~PaneWindows() override;
    PaneWindows(const PaneWindows &) = delete;
    PaneWindows &operator=(const PaneWindows &) = delete;

    // The views, one shown at a time; the first is there before any page.
    QWidget *Views() const;
    // The first window's page (the engine has started), not yet in its view.
    void Start();
    // Every window ends now: the engine's profile goes after them.
    void EndAll();

    EnginePage *ShownPage() const { return shown_; }
    PaneView *ShownView() const;
    bool IsShown(const EnginePage &page) const { return shown_ == &page; }
    // The window under the one shown (it opened it), which the shown one may move.
    bool IsOpenerOfShown(const EnginePage &page) const;
    bool HasOpener() const { return !openers_.empty(); }
    std::size_t WindowsKept() const;
    // Between the engine's start of the window's top-level load and its end.
    bool Loading(const EnginePage &page) const;
    // The renderer of the window shown ended abnormally.
    bool ShownHasStopped() const;
    // Forward from an opener the user has returned to, and has not moved
    // since: to the window Back left, if it is still kept.
    bool ForwardIsCutAtReturn() const;
    bool CanGoForwardToWindow() const { return ForwardIsCutAtReturn() && forward_ != nullptr; }
    // The window's page made nothing to show (a download, a 204, an error
    // before its commit, a stop).
    static bool MadeNoPage(const EnginePage &page);

    // A page's request for a new window, which the engine opens in a page
    // of the pane made now; shown over the page that asked.
    void Open(QWebEngineNewWindowRequest &request);
    // Back from the first page of the window shown: its opener is shown.
    void ReturnToOpener();
    void ForwardToWindow();
    // The engine's reports.
    void CloseRequested(EnginePage &page);
    void LoadingChanged(EnginePage &page, QWebEngineLoadingInfo::LoadStatus status);
    void RendererEnded(EnginePage &page, bool abnormally);
    void DownloadAnswered(const QWebEnginePage *page);
    // The engine asks whether the window's top-level navigation may go.
    // False: the engine's own load of a window let go of, which takes its
    // cached copy, made for the block of then; a load of its page from the
    // server, announced anew, takes its place.
    bool TakesEngineLoad(EnginePage &page, bool reload);
    // The window under the one shown goes on with a navigation the shown
    // one started: it runs until its commit, then rests again.
    void MoveAccepted(EnginePage &page);

signals:
    // Another window is shown; `withItsPage`: one that had its page already
    // (a return, Forward), not a new one whose navigation is under way.
    void Shown(bool withItsPage);
    // The window shown, or where Back and Forward lead, changed.
    void Changed();
    // The renderer of the window shown ended abnormally.
    void ShownStopped();

private:
    struct Window {
        PaneView *view = nullptr; // none while let go of
        bool loading = false;
        bool backFromRest = false; // let go of and shown again: its page's load is to come
        bool stopped = false;      // its renderer ended abnormally
        std::optional<CommittedEntry> movingFrom; // moved out of sight, until its commit
        // Its page has an opener, as the page's window says: unknown until
        // its page has come, and taken as yes till then.
        std::optional<bool> hasOpener;
    };
    enum class Leaving { ByBack, Closed, MadeNoPage };

    EnginePage *Make();
    void Clear();
    void Leave(Leaving how);
    void PushOpener(EnginePage &opener);
    void Rest(EnginePage &page);
    void RestLater(EnginePage &page);
    void AskForOpener(EnginePage &page);
    void OpenerKnown(EnginePage &page, bool hasOpener);
    bool Tied(const EnginePage *page) const;
    EnginePage *Above(const EnginePage &page) const;
    EnginePage *Below(const EnginePage &page) const;
    void RestIfCommitted(EnginePage &page);
    void BringIntoSight(EnginePage &page);
    void End(EnginePage *page);
    void Spend(EnginePage &page);

    QStackedWidget *stack_ = nullptr;
    PaneView *firstView_ = nullptr;
    MakePage makePage_;
    AnswersBody answersBody_;
    std::size_t mostKept_;
    std::unordered_map<const EnginePage *, Window> windows_; // every window not ended
    EnginePage *shown_ = nullptr;
    std::vector<EnginePage *> openers_; // the earliest first
    EnginePage *forward_ = nullptr;
    // Windows whose navigation made no page: one that became a download
    // still hands the file to the engine's download, which ends with the
    // page until the user has answered. Out of sight, nameless, and few.
    std::vector<EnginePage *> spent_;
    static constexpr std::size_t kMostWindowsSpent = 2;
    std::optional<CommittedEntry> returnedTo_; // the opener's page when the user returned to it
    // Ended, and deleted once the engine's signals have returned and no
    // question is open; whatever is left goes before the profile does.
    std::vector<QPointer<QObject>> ended_;
};

} // namespace quorlane
