// SPDX-License-Identifier: GPL-3.0-or-later
#include "EnginePage.h"

#include <QCoreApplication>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>
#include <QWebEngineUrlRequestInterceptor>

namespace quorlane {
namespace {

// The engine asks a page's own interceptor about each request of that page
// (after the profile's, which sees the requests of no page too).
class PageRequestInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    PageRequestInterceptor(EnginePage &page, EnginePage::RequestTreatment treat)
        : QWebEngineUrlRequestInterceptor(&page)
        , page_(page)
        , treat_(std::move(treat))
    {
    }
    void interceptRequest(QWebEngineUrlRequestInfo &info) override { treat_(page_, info); }

private:
    EnginePage &page_;
    EnginePage::RequestTreatment treat_;
};

} // namespace

EnginePage::EnginePage(QWebEngineProfile *profile, QObject *parent, NavigationQuestion acceptNavigation,
                       RequestTreatment treatRequest, SaveLinkQuestion saveLink)
    : QWebEnginePage(profile, parent)
    , acceptNavigation_(std::move(acceptNavigation))
    , saveLink_(std::move(saveLink))
{
    interceptor_ = new PageRequestInterceptor(*this, std::move(treatRequest));
    setUrlRequestInterceptor(interceptor_);
}

// The engine's contents replace the page's own, and with them the place
// where the page's interceptor was set.
void EnginePage::OpenNewWindowHere(QWebEngineNewWindowRequest &request)
{
    request.openIn(this);
    setUrlRequestInterceptor(interceptor_);
}

// Save link in the pane's menu is the user's own request for the document,
// as the plain link is: the control is asked first.
void EnginePage::triggerAction(WebAction action, bool checked)
{
    if (action == DownloadLinkToDisk) {
        const QWebEngineView *view = QWebEngineView::forPage(this);
        const QWebEngineContextMenuRequest *menu = view ? view->lastContextMenuRequest() : nullptr;
        if (menu && menu->linkUrl().isValid() && !saveLink_(*this, menu->linkUrl()))
            return;
    }
    QWebEnginePage::triggerAction(action, checked);
}

bool EnginePage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    return acceptNavigation_(*this, url, type, isMainFrame);
}

EnginePage::Asking::Asking(EnginePage &page) : page_(page)
{
    ++page_.questionsOpen_;
}

EnginePage::Asking::~Asking()
{
    if (--page_.questionsOpen_ == 0)
        emit page_.UserAnswered();
}

void EnginePage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    if (outOfSight_)
        return;
    const Asking asking(*this);
    QWebEnginePage::javaScriptAlert(securityOrigin, msg);
}

// The engine puts its leave-this-page question (a beforeunload handler's)
// to the page as a confirm, in words of its own.
bool EnginePage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    if (outOfSight_)
        return msg == LeavePageQuestion();
    const Asking asking(*this);
    return QWebEnginePage::javaScriptConfirm(securityOrigin, msg) && !outOfSight_;
}

bool EnginePage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                                  QString *result)
{
    if (outOfSight_)
        return false;
    const Asking asking(*this);
    return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result) && !outOfSight_;
}

QString LeavePageQuestion()
{
    return QCoreApplication::translate(
        "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

} // namespace quorlane
