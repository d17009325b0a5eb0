// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BrowserDialogs.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace quorlane {

// Files the engine downloads instead of showing. The user says where to save
// each one (the server's file name in the downloads folder is proposed);
// nothing is written unless the user accepts. The file is written under a
// name of its own (see PartialFiles.h) and takes the accepted name only once
// complete, so a cut or failed download leaves nothing under it and touches
// no file that was there; a failure is reported. Two downloads never take one
// name: the name another download in progress will take is not proposed, and
// chosen anyway it is refused with a message.
class Downloads : public QObject {
    Q_OBJECT
public:
    // Proposes saving into the downloads folder given.
    Downloads(QWebEngineProfile &profile, const BrowserDialogs &dialogs, const QString &downloadsFolder);
    // Goes with the profile, which has asked the engine to cancel what still
    // runs; the engine may report that, and delete the files, only later or
    // never once the profile is gone: what is unfinished is removed here.
    ~Downloads() override;

private:
    void Start(QWebEngineDownloadRequest *download);
    void Follow(QWebEngineDownloadRequest *download, const QString &target, const QString &partial);

    const BrowserDialogs &dialogs_;
    const QString downloadsFolder_;
    QSet<QString> unfinished_; // the partial files of downloads still running
    QSet<QString> targets_;    // the names they take once complete
    QHash<QString, quint32> targetOwners_; // and the engine's download that takes each
};

} // namespace quorlane
