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
    // boxes are answered as a browser answers those of a closed tab. Its
    // leave-this-page question is answered yes: only the window shown can
    // move it, and that move is the user's.
    void SetOutOfSight(bool outOfSight) { outOfSight_ = outOfSight; }
    bool OutOfSight() const { return outOfSight_; }

    // A question to the user on the page's behalf runs an event loop of its
    // own; the page must outlive it, whatever the page does meanwhile (it
    // may close its own window). Held for as long as the question is open.
    class Asking {
    public:
        explicit Asking(EnginePage &page);
        ~Asking();
        Asking(const Asking &) = delete;
        Asking &operator=(const Asking &) = delete;

    private:
        EnginePage &page_;
    };
    bool AskingUser() const { return questionsOpen_ > 0; }

signals:
    // The last question open on the page's behalf has been answered.
    void UserAnswered();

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
    int questionsOpen_ = 0;
};

// The engine's own words for a beforeunload handler's question.
QString LeavePageQuestion();

} // namespace quorlane
