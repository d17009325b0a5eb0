// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BrowserDialogs.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QWebEngineCertificateError>

#include <deque>

class QAuthenticator;

namespace quorlane {

class EnginePage;

// Answers what a page asks of the user: a login for a server or a proxy, a
// certificate the engine does not trust, a feature such as the location.
// Certificates accepted and permissions given or refused hold for this run
// only: they live in memory, never on disk. A refused certificate is asked
// about again at the next visit: only a Yes is kept. A page out of sight asks
// nothing: it is answered as a closed tab would be, with a refusal.
class PageRequests : public QObject {
    Q_OBJECT
public:
    PageRequests(EnginePage &page, const BrowserDialogs &dialogs);

private:
    void AskCredentials(const QString &host, QAuthenticator &authenticator, bool proxy);
    void AskAboutCertificate(QWebEngineCertificateError error);
    void ScheduleCertificateQuestion();
    void AskNextCertificateQuestion();
    bool AskPermission(const QString &origin, const QString &feature);

    EnginePage &page_;
    const BrowserDialogs &dialogs_;
    // The errors waiting for the user, one question per host and certificate,
    // asked in turn; errors that arrive while their question is open join it.
    struct CertificateQuestionWaiting {
        QString key;
        QList<QWebEngineCertificateError> errors;
    };
    std::deque<CertificateQuestionWaiting> certificateQuestions_;
    bool certificateQuestionOpen_ = false;
    bool certificateQuestionScheduled_ = false;
    QSet<QString> acceptedCertificates_; // host and certificate fingerprint
    QHash<QString, bool> permissions_;   // origin and feature
};

} // namespace quorlane
