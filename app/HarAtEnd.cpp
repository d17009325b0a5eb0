// SPDX-License-Identifier: GPL-3.0-or-later
#include "HarAtEnd.h"

#include "browser/RequestHar.h"
#include "browser/RequestStore.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace quorlane {
namespace {

// What the file written at the end will need: a folder there that takes a
// new file, and no folder, nor a file no write could replace, in its place.
QString Problem(const QFileInfo &file)
{
    const QFileInfo folder(file.absolutePath());
    if (file.isDir())
        return QStringLiteral("it is a folder");
    if (!folder.exists())
        return QStringLiteral("its folder %1 does not exist").arg(folder.filePath());
    if (!folder.isDir())
        return QStringLiteral("%1 is not a folder").arg(folder.filePath());
    if (!folder.isWritable())
        return QStringLiteral("its folder %1 cannot be written to").arg(folder.filePath());
    if (file.exists() && !file.isWritable())
        return QStringLiteral("the file there cannot be written to");
    return {};
}

} // namespace

QString HarAtEnd::Refusal(const QString &path)
{
    const QString problem = Problem(QFileInfo(path));
    if (problem.isEmpty())
        return {};
    return QStringLiteral("quorlane-simulator: --har: \"%1\" cannot be written: %2").arg(path, problem);
}

HarAtEnd::HarAtEnd(QString path, Complaint complain) : path_(std::move(path)), complain_(std::move(complain))
{
}

void HarAtEnd::Keep(RequestStore &store)
{
    store_ = &store;
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &HarAtEnd::Write, Qt::UniqueConnection);
}

void HarAtEnd::Write()
{
    if (!store_)
        return;
    const QString problem = SaveHar(*store_, path_, QStringLiteral(QUORLANE_VERSION));
    if (problem.isEmpty())
        return;
    failed_ = true;
    complain_(QStringLiteral("quorlane-simulator: --har \"%1\": the requests could not be written: %2").arg(path_, problem));
}

} // namespace quorlane
