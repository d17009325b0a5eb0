// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace quorlane {

class RequestStore;

// --har: the pane's requests written as a HAR file as the program ends,
// whether its window was closed or a signal closed it, so that a run with
// no window but the pane's can hand its record on. The file is written
// whole or not at all, and nothing is made or changed before then.
class HarAtEnd : public QObject {
    Q_OBJECT
public:
    using Complaint = std::function<void(const QString &line)>;

    // The line that refuses `path` at the start (a folder, or a file its
    // folder could not take), empty when the file can be written there.
    static QString Refusal(const QString &path);

    HarAtEnd(QString path, Complaint complain);
    // The requests to write, once the event loop has ended.
    void Keep(RequestStore &store);
    // Writing at the end failed, and was said through `complain`.
    bool Failed() const { return failed_; }

private:
    void Write();

    QString path_;
    Complaint complain_;
    QPointer<RequestStore> store_;
    bool failed_ = false;
};

} // namespace quorlane
