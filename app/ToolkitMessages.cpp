// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitMessages.h"

#include <QRegularExpression>
#include <QStringList>

#include <atomic>

namespace quorlane {
namespace {

ToolkitMessageRoutes routes;
QtMessageHandler qtsOwn = nullptr;
std::atomic<bool> applicationMade = false;

void Route(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg && !applicationMade && routes.noDisplay) {
        if (routes.show)
            qtsOwn(type, context, message);
        routes.noDisplay();
    }
    // A fatal message ends the program: what ended it is said.
    if (routes.show || type == QtFatalMsg)
        qtsOwn(type, context, message);
}

} // namespace

bool ShowsToolkitMessages(bool verboseOption, bool loggingRulesSet)
{
    return verboseOption || loggingRulesSet;
}

QString QuietEngineSwitches(const QString &userSwitches)
{
    // Chromium writes its errors on standard error even with its logging off.
    static const QRegularExpression chosen(QStringLiteral("(^|\\s)\"?--(log-level|enable-logging|v|vmodule)(=|\\s|\"|$)"));
    if (chosen.match(userSwitches).hasMatch())
        return userSwitches;
    const QString quiet = QStringLiteral("--log-level=3");
    return userSwitches.trimmed().isEmpty() ? quiet : userSwitches + u' ' + quiet;
}

void RouteToolkitMessages(ToolkitMessageRoutes given)
{
    routes = std::move(given);
    QtMessageHandler previous = qInstallMessageHandler(Route);
    if (!qtsOwn)
        qtsOwn = previous;
}

void ApplicationMade()
{
    applicationMade = true;
}

QString NoDisplayMessage(const QString &platform, const QString &display, const QString &waylandDisplay)
{
    QString which;
    if (!platform.isEmpty())
        which = QStringLiteral("the platform QT_QPA_PLATFORM=%1 names could not be started").arg(platform);
    else if (!display.isEmpty())
        which = QStringLiteral("the X11 display %1 (DISPLAY) could not be opened").arg(display);
    else
        which = QStringLiteral("the Wayland display %1 (WAYLAND_DISPLAY) could not be opened").arg(waylandDisplay);
    return QStringLiteral("Quorlane Simulator needs a display: %1.\n"
                          "Start it from a desktop session, or under a virtual one: xvfb-run -a quorlane-simulator")
        .arg(which);
}

} // namespace quorlane
