#pragma once

#include "BrowserDialogs.h"

#include <QObject>

class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace quorlane {

// Files the engine downloads instead of showing. The user says where to save
// each one (the server's file name in the downloads folder is proposed);
// nothing is written unless the user accepts. The file is written under a
// name of its own and takes the accepted name only once complete, so a cut
// or failed download leaves nothing under it; a failure is reported.
class Downloads : public QObject {
    Q_OBJECT
public:
    // Proposes saving into the downloads folder given.
    Downloads(QWebEngineProfile &profile, const BrowserDialogs &dialogs, const QString &downloadsFolder);

private:
    void Start(QWebEngineDownloadRequest *download);
    void Follow(QWebEngineDownloadRequest *download, const QString &target);

    const BrowserDialogs &dialogs_;
    const QString downloadsFolder_;
};

} // namespace quorlane
