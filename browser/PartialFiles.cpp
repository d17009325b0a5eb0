// SPDX-License-Identifier: GPL-3.0-or-later
#include "PartialFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorlane {
namespace {

QString EnginesName(const QString &partial)
{
    return partial + QStringLiteral(".download");
}

bool Free(const QString &name, const QSet<QString> &taken)
{
    return !taken.contains(name) && !QFile::exists(name) && !QFile::exists(EnginesName(name));
}

} // namespace

QString FreePartialName(const QString &target, const QSet<QString> &taken)
{
    QString name = target + QStringLiteral(".part");
    for (int number = 1; !Free(name, taken); ++number)
        name = QStringLiteral("%1.%2.part").arg(target).arg(number);
    return name;
}

QString FreeTargetName(const QString &target, const QSet<QString> &taken)
{
    const QFileInfo info(target);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString name = target;
    for (int number = 1; taken.contains(name); ++number)
        name = info.dir().filePath(QStringLiteral("%1 (%2)%3").arg(info.completeBaseName()).arg(number).arg(suffix));
    return name;
}

void RemovePartialFiles(const QString &partial)
{
    QFile::remove(partial);
    QFile::remove(EnginesName(partial));
}

} // namespace quorlane
