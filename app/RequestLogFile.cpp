// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestLogFile.h"

#include "StandardDescriptors.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlane {
namespace {

bool IsStandardOutput(const QString &path)
{
    return path == u"-";
}

// Why `path` could not be opened for writing, as the error opening it would
// be, without opening it: opening makes a missing file and empties one there.
int PathWriteError(const QString &path)
{
    struct stat status = {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return EISDIR;
        return ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
    }
    if (errno != ENOENT)
        return errno;
    // A new file: its folder must let one be made there.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::stat(folder.constData(), &status) != 0)
        return errno;
    if (!S_ISDIR(status.st_mode))
        return ENOTDIR;
    return ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

QueuedLineWriter::Destination DestinationOf(const QString &path)
{
    if (IsStandardOutput(path))
        return QueuedLineWriter::Borrowed{STDOUT_FILENO};
    return QueuedLineWriter::OwnFile{QFile::encodeName(path).toStdString()};
}

} // namespace

QString RequestLogFile::Refusal(const QString &path)
{
    if (IsStandardOutput(path)) {
        const QString problem = DescriptorWriteProblem(STDOUT_FILENO);
        return problem.isEmpty() ? QString()
                                 : QStringLiteral("quorlane-simulator: --log -: standard output %1: give the log a "
                                                  "file, or start the program with standard output open")
                                       .arg(problem);
    }
    const int error = PathWriteError(path);
    return error == 0 ? QString()
                      : QStringLiteral("quorlane-simulator: --log: \"%1\" cannot be written: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

RequestLogFile::RequestLogFile(const QString &path, Complaint complain, std::size_t capacity)
    : writer_(DestinationOf(path), capacity, RequestLogDroppedLine,
              [path, complain = std::move(complain)](int error) {
                  // On the writer's thread: qt_error_string, unlike strerror, may be called on any.
                  complain(QStringLiteral("quorlane-simulator: --log %1: writing failed (%2): the log ends here, the "
                                          "run goes on")
                               .arg(path, qt_error_string(error)));
              })
{
}

void RequestLogFile::Write(const std::vector<RequestEvent> &batch)
{
    for (const RequestEvent &event : batch)
        writer_.Add(RequestLogLine(event));
}

QByteArray RequestLogLine(const RequestEvent &event)
{
    const QString type = event.type == RequestEvent::Type::Request ? QStringLiteral("request") : QStringLiteral("update");
    return QJsonDocument(RecordJson(event.record, type)).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray RequestLogDroppedLine(std::uint64_t count)
{
    const QJsonObject line{{QStringLiteral("event"), QStringLiteral("dropped")},
                           {QStringLiteral("count"), static_cast<qint64>(count)}};
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace quorlane
