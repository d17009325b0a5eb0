// SPDX-License-Identifier: GPL-3.0-or-later
#include "PartialFiles.h"

#include "EngineHome.h"
#include "EngineHomeOwner.h"

#include <QCryptographicHash>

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

namespace {

// The record of `partial`: a link named after the path, in the private folder.
QString RecordOf(const QString &partial)
{
    const QString folder = EngineHome::CurrentFolder();
    if (folder.isEmpty())
        return {};
    const QByteArray name = QCryptographicHash::hash(QFile::encodeName(partial), QCryptographicHash::Sha256).toHex();
    return QDir(folder).filePath(QString::fromLatin1(kPartialFilesName) + u'/' + QString::fromLatin1(name));
}

} // namespace

void RecordPartialFile(const QString &partial)
{
    const QString record = RecordOf(partial);
    if (record.isEmpty())
        return;
    QDir().mkpath(QFileInfo(record).path());
    QFile::link(QFileInfo(partial).absoluteFilePath(), record);
}

void ForgetPartialFile(const QString &partial)
{
    if (const QString record = RecordOf(partial); !record.isEmpty())
        QFile::remove(record);
}

void RemovePartialFiles(const QString &partial)
{
    QFile::remove(partial);
    QFile::remove(EnginesName(partial));
}

} // namespace quorlane
