// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CommittedEntry.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace quorlane {

class EnginePage;
class PaneView;

// The windows of the pane, kept as a handset's browser keeps its tabs: it
// shows one page at a time. A new window comes over the one that opened it;
// Back from its first page, or its own window.close(), ends it and shows the
// opener again. What is out of sight is quiet and bounded:
// - the window that opened the one shown is kept live but frozen (its timers
//   and tasks stop), so that the shown window can still move it (a sign-in
//   window that sets opener.location or posts it a message, then closes);
// - windows further down are let go of: the engine keeps only their address
//   and history, with no renderer, and loads their page again, announced and
//   with the block of that moment, when they are shown;
// - at most kMostWindowsKept are kept at all; the earliest goes beyond that;
// - the window Back has left is kept, let go of, for Forward until the
//   opener moves on; one closed by its page, or that made no page, ends.
// A window that ends is stopped and destroyed at once, which also frees its
// name for the next link aimed at it; one whose navigation ended without a
// page lets go of its name at once and goes once its download (if it became
// one) has been answered.
class PaneWindows {
public:
    struct Window {
        EnginePage *page = nullptr;
        PaneView *view = nullptr; // none while let go of
    };
    static constexpr std::size_t kMostWindowsKept = 32;

    // `show` puts a window in the pane (its view made and given its page);
    // it is called before the view is shown.
    PaneWindows(QWidget &pane, std::function<void(const Window &)> show);
    ~PaneWindows();
    PaneWindows(const PaneWindows &) = delete;
    PaneWindows &operator=(const PaneWindows &) = delete;

    void SetFirst(const Window &window) { shown_ = window; }
    const Window &Shown() const { return shown_; }
    bool IsShown(const EnginePage &page) const { return shown_.page == &page; }
    // The live window under the one shown (it opened it).
    bool IsOpenerOfShown(const EnginePage &page) const;
    bool HasOpener() const { return !openers_.empty(); }
    std::size_t WindowsKept() const;

    // A new window, made for the engine to open its navigation in, is
    // shown; the one shown so far goes out of sight, and rests once the
    // engine has handed the new window its navigation.
    void Open(EnginePage *opened);
    void RestOpener();
    enum class Leaving {
        ByBack,     // Back from its first page: kept for Forward
        Closed,     // its page closed it
        Abandoned,  // Back or a close while its first page was still to come
        MadeNoPage, // its navigation ended without a page: a download, a 204
    };
    // Ends the window shown (or keeps it for Forward) and shows its opener.
    void ReturnToOpener(Leaving how);
    // Forward from an opener the user has returned to, and has not moved
    // since: to the window Back left, if it is still kept.
    bool ForwardIsCutAtReturn() const;
    bool CanGoForwardToWindow() const { return ForwardIsCutAtReturn() && forward_.has_value(); }
    void ForwardToWindow();
    // The engine has had the user's answer about a download of this page.
    void DownloadAnswered(const QWebEnginePage *page);
    // A kept window's own navigation (one the shown window started) has
    // ended: it rests again.
    void RestIfKept(EnginePage &page);

private:
    void PutOutOfSight(Window &window, bool live);
    void BringIntoSight(Window window);
    void End(Window window);
    void Spend(Window window);

    QWidget &pane_;
    std::function<void(const Window &)> show_;
    Window shown_;
    std::vector<Window> openers_; // the earliest first
    std::optional<Window> forward_;
    // Windows whose navigation made no page: one that became a download
    // still hands the file to the engine's download, which ends with the
    // page until the user has answered. Out of sight, nameless, and few.
    std::vector<Window> spent_;
    static constexpr std::size_t kMostWindowsSpent = 2;
    std::optional<CommittedEntry> returnedTo_; // the opener's page when the user returned to it
    // Ended, and deleted once the engine's signals have returned; whatever
    // is left goes before the profile does.
    std::vector<QPointer<QObject>> ended_;
};

} // namespace quorlane
