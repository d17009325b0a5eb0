// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowDecisions.h"

#include "EngineSchemes.h"

#include <QCoreApplication>

namespace quorlane {

NewWindowAnswer DecideNewWindow(const QUrl &url, bool userInitiated)
{
    if (!userInitiated || !url.isValid())
        return NewWindowAnswer::Refused;
    const QString scheme = url.scheme();
    if (scheme == u"http" || scheme == u"https")
        return NewWindowAnswer::OpenInPane;
    if (!LoadedByEngine(url))
        return NewWindowAnswer::ToDesktop;
    if (scheme == u"data" || scheme == u"blob" || RefusedInPane(url))
        return NewWindowAnswer::RefusedSaying;
    return NewWindowAnswer::Refused;
}

QString NewWindowRefusal(const QUrl &url)
{
    if (RefusedInPane(url))
        return RefusedInPaneMessage(url);
    return QCoreApplication::translate(
               "TWebBrowser", "The page asked to open a %1: address in a new window; the pane opens only web pages there")
        .arg(url.scheme());
}

// A window let go of comes back by loading its page again: that is only
// sound where nothing would be lost or sent twice.
Keeping KeepingOutOfSight(const OutOfSightFacts &facts)
{
    if (facts.engineRefusesToFreeze)
        return Keeping::Live;
    if (facts.tied || facts.engineKeepsIt || facts.answersBody)
        return Keeping::Frozen;
    return Keeping::LetGo;
}

} // namespace quorlane
