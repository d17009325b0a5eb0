// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestLogFile.h"

#include <QFile>
#include <QJsonDocument>

#include <cerrno>
#include <cstring>

namespace quorlane {

std::variant<std::unique_ptr<RequestLogFile>, QString> RequestLogFile::Open(const QString &path, Complaint complain)
{
    if (path == u"-")
        return std::unique_ptr<RequestLogFile>(new RequestLogFile(stdout, false, path, std::move(complain)));
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!file)
        return QStringLiteral("quorlane-simulator: --log: \"%1\" cannot be written: %2")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return std::unique_ptr<RequestLogFile>(new RequestLogFile(file, true, path, std::move(complain)));
}

RequestLogFile::RequestLogFile(std::FILE *file, bool owned, QString path, Complaint complain)
    : file_(file)
    , owned_(owned)
    , path_(std::move(path))
    , complain_(std::move(complain))
{
}

RequestLogFile::~RequestLogFile()
{
    if (owned_)
        std::fclose(file_);
}

void RequestLogFile::Write(const std::vector<RequestEvent> &batch)
{
    for (const RequestEvent &event : batch) {
        if (failed_)
            return;
        const QByteArray line = RequestLogLine(event);
        errno = 0;
        if (std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), file_)
                != static_cast<std::size_t>(line.size())
            || std::fflush(file_) != 0) {
            failed_ = true;
            const int error = errno;
            // What could not be written is dropped, so that a later write
            // does not send half a line.
            std::clearerr(file_);
            complain_(QStringLiteral("quorlane-simulator: --log %1: writing failed (%2): the log ends here, the run "
                                     "goes on")
                          .arg(path_ == u"-" ? QStringLiteral("-") : path_,
                               QString::fromLocal8Bit(std::strerror(error ? error : EIO))));
        }
    }
}

QByteArray RequestLogLine(const RequestEvent &event)
{
    const QString type = event.type == RequestEvent::Type::Request ? QStringLiteral("request") : QStringLiteral("update");
    return QJsonDocument(RecordJson(event.record, type)).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace quorlane
