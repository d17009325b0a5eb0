// SPDX-License-Identifier: GPL-3.0-or-later
#include "UserEnvironment.h"

#include <QStringList>

namespace quorlane {

QProcessEnvironment UsersOwnEnvironment(const QProcessEnvironment &started)
{
    QProcessEnvironment own = started;
    const QString launcherSet = QString::fromLatin1(kLauncherSetVariable);
    const QStringList names = started.value(launcherSet).split(u' ', Qt::SkipEmptyParts);
    for (const QString &name : names)
        own.remove(name);
    own.remove(launcherSet);
    return own;
}

} // namespace quorlane
