// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "QueuedLineWriter.h"

#include "browser/RequestLog.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace quorlane {

// --log: the pane's requests as JSON lines, one object per request as it
// goes out (and one per later report of it: a redirect, an error status, a
// download), for a script reading along. The lines are made where the
// requests are decided and written by a thread of their own
// (QueuedLineWriter): a reader that stops reading never holds up the pane.
// Lines it leaves no room for are dropped, and said as one line of their
// own, {"event":"dropped","count":N}, once it reads again. A write that fails
// (a full disk, a reader that went away) is reported once, through
// `complain`; the log ends there and the run goes on.
class RequestLogFile : public QObject {
    Q_OBJECT
public:
    using Complaint = std::function<void(const QString &line)>;

    // The line that refuses `path` ("-": standard output) when it cannot be
    // written to, or empty. Nothing is made or changed: a start refused
    // later leaves the file as it was.
    static QString Refusal(const QString &path);

    // Starts the log: "-" is standard output; any other path is made, or
    // emptied, by the writer as it starts. `capacity`: the bytes of lines
    // held for a reader that does not keep up.
    RequestLogFile(const QString &path, Complaint complain, std::size_t capacity = kCapacity);

    void Write(const std::vector<RequestEvent> &batch);
    // What is queued is written until `deadline` at most (see QueuedLineWriter::FinishBy).
    bool FinishBy(std::chrono::steady_clock::time_point deadline) { return writer_.FinishBy(deadline); }

    // Many times what the busiest page sends before its reader can take it.
    static constexpr std::size_t kCapacity = 8 * 1024 * 1024;

private:
    QueuedLineWriter writer_;
};

// One line of the log: the event as compact JSON, newline-ended.
QByteArray RequestLogLine(const RequestEvent &event);
// The line that stands for `count` lines the reader left no room for.
QByteArray RequestLogDroppedLine(std::uint64_t count);

} // namespace quorlane
