#include "PartialFiles.h"

#include <QFile>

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

void RemovePartialFiles(const QString &partial)
{
    QFile::remove(partial);
    QFile::remove(EnginesName(partial));
}

} // namespace quorlane
