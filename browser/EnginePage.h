// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWebEnginePage>

#include <functional>
#include <optional>

class QWebEngineNewWindowRequest;
class QWebEngineUrlRequestInfo;
class QWebEngineUrlRequestInterceptor;

namespace quorlane {

// A page of the pane in the engine. Every navigation the engine announces
// for it, and every request it makes, is put to the control first.
class EnginePage : public QWebEnginePage {
    Q_OBJECT
public:
    using NavigationQuestion =
        std::function<bool(EnginePage &page, const QUrl &url, NavigationType type, bool isMainFrame)>;
    using RequestTreatment = std::function<void(EnginePage &page, QWebEngineUrlRequestInfo &info)>;
    // Whether the link the user asked to save (the pane's menu) is saved.
    using SaveLinkQuestion = std::function<bool(EnginePage &page, const QUrl &link)>;

    EnginePage(QWebEngineProfile *profile, QObject *parent, NavigationQuestion acceptNavigation,
               RequestTreatment treatRequest, SaveLinkQuestion saveLink);

    void triggerAction(WebAction action, bool checked = false) override;

    // Takes the contents the engine made for a new window, with the
    // navigation it started in them.
    void OpenNewWindowHere(QWebEngineNewWindowRequest &request);

    // A page out of sight raises nothing over the page shown: its message
    // boxes are answered as a browser answers those of a closed tab.
    void SetOutOfSight(bool outOfSight) { outOfSight_ = outOfSight; }
    bool OutOfSight() const { return outOfSight_; }

    // Between the engine's start of a top-level load and its end.
    bool loadInProgress = false;
    // Let go of while out of sight, and shown again: the engine's own load
    // of its page would take the cached copy, made for the block of then.
    bool backFromRest = false;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;

private:
    NavigationQuestion acceptNavigation_;
    SaveLinkQuestion saveLink_;
    QWebEngineUrlRequestInterceptor *interceptor_ = nullptr;
    bool outOfSight_ = false;
};

// Whether a page's request for a new window is opened in the pane: one the
// user asked for (a click, a key), to an address that loads a document.
// Popups without user action are refused, as browsers' popup blockers do,
// and so are blank or script windows, which a page would fill by script.
bool FollowsNewWindowRequest(const QUrl &url, bool userInitiated);

} // namespace quorlane
