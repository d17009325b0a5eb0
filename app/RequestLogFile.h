// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browser/RequestLog.h"

#include <QObject>
#include <QString>

#include <cstdio>
#include <functional>
#include <memory>
#include <variant>

namespace quorlane {

// --log: the pane's requests as JSON lines, one object per request as it
// goes out (and one per later report of it: a redirect, an error status, a
// download), each line flushed as it is written, for a script reading along.
// A write that fails (a full disk, a reader that went away) is reported
// once, through `complain`; the log ends there and the run goes on.
class RequestLogFile : public QObject {
    Q_OBJECT
public:
    using Complaint = std::function<void(const QString &line)>;

    // "-" is standard output; any other path is made, or emptied. The line
    // that refuses the path when it cannot be written to.
    static std::variant<std::unique_ptr<RequestLogFile>, QString> Open(const QString &path, Complaint complain);
    ~RequestLogFile() override;

    void Write(const std::vector<RequestEvent> &batch);
    bool Failed() const { return failed_; }

private:
    RequestLogFile(std::FILE *file, bool owned, QString path, Complaint complain);

    std::FILE *file_;
    bool owned_;
    QString path_;
    Complaint complain_;
    bool failed_ = false;
};

// One line of the log: the event as compact JSON, newline-ended.
QByteArray RequestLogLine(const RequestEvent &event);

} // namespace quorlane
