// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace quorlane::test {

// A desktop handler for other apps' links (tel:, mailto:) that only notes
// each link it is given, one a line, in a folder of its own.
class NotingLinkHandler {
public:
    NotingLinkHandler()
    {
        QFile script(Program());
        if (!folder_.isValid() || !script.open(QIODevice::WriteOnly))
            return;
        script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(Notes()).toUtf8());
        script.close();
        ready_ = QFile::setPermissions(Program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    bool Ready() const { return ready_; }
    QString Program() const { return folder_.filePath(QStringLiteral("opener")); }
    QString Notes() const { return folder_.filePath(QStringLiteral("opened")); }
    // The links it was given, one a line, as it wrote them.
    QByteArray Noted() const { return Written().trimmed(); }
    // A link is noted whole: the shell makes the file before it writes the line.
    bool HasNoted() const { return Written().endsWith('\n'); }

private:
    QByteArray Written() const
    {
        QFile notes(Notes());
        return notes.open(QIODevice::ReadOnly) ? notes.readAll() : QByteArray();
    }

    QTemporaryDir folder_;
    bool ready_ = false;
};

} // namespace quorlane::test
