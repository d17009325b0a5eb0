// SPDX-License-Identifier: GPL-3.0-or-later
#include "EnginePage.h"

namespace quorlane {

EnginePage::EnginePage(QWebEngineProfile *profile, QObject *parent, NavigationQuestion acceptNavigation)
    : QWebEnginePage(profile, parent)
    , acceptNavigation_(std::move(acceptNavigation))
{
}

bool EnginePage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    return acceptNavigation_(*this, url, type, isMainFrame);
}

bool FollowsNewWindowRequest(const QUrl &url, bool userInitiated)
{
    const QString scheme = url.scheme();
    return userInitiated && url.isValid() && (scheme == u"http" || scheme == u"https");
}

} // namespace quorlane
