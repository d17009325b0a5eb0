// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWebEnginePage>

#include <functional>

namespace quorlane {

// A page of the pane in the engine. Every navigation the engine announces
// for it is put to the control first.
class EnginePage : public QWebEnginePage {
    Q_OBJECT
public:
    using NavigationQuestion =
        std::function<bool(QWebEnginePage &page, const QUrl &url, NavigationType type, bool isMainFrame)>;

    EnginePage(QWebEngineProfile *profile, QObject *parent, NavigationQuestion acceptNavigation);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    NavigationQuestion acceptNavigation_;
};

// Whether a page's request for a new window is opened in the pane: one the
// user asked for (a click, a key), to an address that loads a document.
// Popups without user action are refused, as browsers' popup blockers do,
// and so are blank or script windows, which a page would fill by script.
bool FollowsNewWindowRequest(const QUrl &url, bool userInitiated);

} // namespace quorlane
