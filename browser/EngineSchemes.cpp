// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineSchemes.h"

#include <QObject>
#include <QSet>
#include <QUrl>
#include <QWebEngineUrlScheme>

namespace quorlane {

bool LoadedByEngine(const QUrl &url)
{
    static const QSet<QString> builtIn = {
        QStringLiteral("http"),  QStringLiteral("https"),       QStringLiteral("ws"),
        QStringLiteral("wss"),   QStringLiteral("file"),        QStringLiteral("data"),
        QStringLiteral("blob"),  QStringLiteral("about"),       QStringLiteral("filesystem"),
        QStringLiteral("javascript"), QStringLiteral("view-source"), QStringLiteral("chrome"),
        QStringLiteral("chrome-error"), QStringLiteral("devtools"), QStringLiteral("qrc")};
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty() || builtIn.contains(scheme))
        return true;
    return !QWebEngineUrlScheme::schemeByName(scheme.toLatin1()).name().isEmpty();
}

bool RefusedInPane(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
}

QString RefusedInPaneMessage(const QUrl &url)
{
    return QObject::tr("%1 addresses are not opened in the pane: a handset has no files to browse.\n%2")
        .arg(url.scheme() + QLatin1Char(':'), url.toString());
}

} // namespace quorlane
