// SPDX-License-Identifier: GPL-3.0-or-later
#include "EnginePage.h"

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

void EnginePage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    if (!outOfSight_)
        QWebEnginePage::javaScriptAlert(securityOrigin, msg);
}

bool EnginePage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    return !outOfSight_ && QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
}

bool EnginePage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                                  QString *result)
{
    return !outOfSight_ && QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
}

bool FollowsNewWindowRequest(const QUrl &url, bool userInitiated)
{
    const QString scheme = url.scheme();
    return userInitiated && url.isValid() && (scheme == u"http" || scheme == u"https");
}

} // namespace quorlane
