#pragma once

#include "BrowserDialogs.h"

#include <QObject>
#include <QSet>
#include <QString>

class QAuthenticator;
class QWebEngineCertificateError;
class QWebEnginePage;

namespace quorlane {

// Answers what a page asks of the user: a login for a server or a proxy, a
// certificate the engine does not trust, a feature such as the location.
// Certificates accepted and permissions given or refused hold for this run
// only: they live in memory, never on disk.
class PageRequests : public QObject {
    Q_OBJECT
public:
    PageRequests(QWebEnginePage &page, const BrowserDialogs &dialogs);

private:
    void AskCredentials(const QString &host, QAuthenticator &authenticator, bool proxy);
    void AskAboutCertificate(QWebEngineCertificateError error);
    bool AskPermission(const QString &origin, const QString &feature);

    QWebEnginePage &page_;
    const BrowserDialogs &dialogs_;
    QSet<QString> acceptedCertificates_; // host and certificate fingerprint
    QHash<QString, bool> permissions_;   // origin and feature
};

} // namespace quorlane
