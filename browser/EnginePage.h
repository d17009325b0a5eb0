#pragma once

#include <QWebEnginePage>

#include <functional>

class QWebEngineNewWindowRequest;

namespace quorlane {

// The pane's page in the engine. Every navigation the engine announces is
// put to the control first; a page that asks for a new window gets its
// address opened in this same page, as a handset with one window does.
class EnginePage : public QWebEnginePage {
    Q_OBJECT
public:
    using NavigationQuestion = std::function<bool(const QUrl &url, NavigationType type, bool isMainFrame)>;

    EnginePage(QWebEngineProfile *profile, QObject *parent, NavigationQuestion acceptNavigation);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    void OpenNewWindowHere(QWebEngineNewWindowRequest &request);

    NavigationQuestion acceptNavigation_;
};

// Whether a page's request for a new window is followed in the pane: one the
// user asked for (a click, a key), to an address that loads a document.
// Popups without user action are refused, as browsers' popup blockers do,
// and so are blank or script windows, which a page would fill by script.
bool FollowsNewWindowRequest(const QUrl &url, bool userInitiated);

} // namespace quorlane
