#include "EnginePage.h"

#include "NewWindowTargets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace quorlane {

EnginePage::EnginePage(QWebEngineProfile *profile, QObject *parent, NavigationQuestion acceptNavigation)
    : QWebEnginePage(profile, parent)
    , acceptNavigation_(std::move(acceptNavigation))
{
    connect(this, &QWebEnginePage::newWindowRequested, this, &EnginePage::OpenNewWindowHere);
    scripts().insert(NewWindowTargetScript());
}

bool EnginePage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    return acceptNavigation_(url, type, isMainFrame);
}

bool FollowsNewWindowRequest(const QUrl &url, bool userInitiated)
{
    const QString scheme = url.scheme();
    return userInitiated && url.isValid() && (scheme == u"http" || scheme == u"https");
}

// What still asks for a new window (window.open after a click, a link
// opened in a new window from the menu): the opener's document moves itself
// to the address, so the engine treats it as a link followed in the page:
// announced like any other navigation, with the referrer the engine would
// send, and a history entry that Back returns from. The window the engine
// made for the request is not taken.
void EnginePage::OpenNewWindowHere(QWebEngineNewWindowRequest &request)
{
    const QUrl url = request.requestedUrl();
    if (!FollowsNewWindowRequest(url, request.isUserInitiated()))
        return;
    const QString address = QString::fromUtf8(QJsonDocument(QJsonArray{url.toString(QUrl::FullyEncoded)}).toJson(QJsonDocument::Compact));
    runJavaScript(QStringLiteral("location.assign(%1[0]);").arg(address), QWebEngineScript::ApplicationWorld);
}

} // namespace quorlane
