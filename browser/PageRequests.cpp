// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageRequests.h"

#include "EnginePage.h"

#include "platform/CertificateQuestion.h"
#include "platform/LoginDialog.h"
#include "platform/PermissionQuestion.h"

#include <QAuthenticator>
#include <QSslCertificate>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEnginePermission>
#endif

namespace quorlane {
namespace {

QString CertificateKey(const QWebEngineCertificateError &error)
{
    const QList<QSslCertificate> chain = error.certificateChain();
    const QByteArray fingerprint = chain.isEmpty() ? QByteArray() : chain.first().digest(QCryptographicHash::Sha256);
    return error.url().host() + u' ' + QString::fromLatin1(fingerprint.toHex());
}

// As the user knows a site: scheme, host and port.
QString OriginText(const QUrl &origin)
{
    return origin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString(QUrl::StripTrailingSlash);
}

// The words the permission question uses for what a page asks to use.
QString FeatureDescription(int feature)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    using Type = QWebEnginePermission::PermissionType;
    switch (static_cast<Type>(feature)) {
    case Type::Geolocation: return QObject::tr("your location");
    case Type::Notifications: return QObject::tr("notifications");
    case Type::MediaAudioCapture: return QObject::tr("the microphone");
    case Type::MediaVideoCapture: return QObject::tr("the camera");
    case Type::MediaAudioVideoCapture: return QObject::tr("the camera and the microphone");
    case Type::DesktopVideoCapture:
    case Type::DesktopAudioVideoCapture: return QObject::tr("your screen");
    case Type::MouseLock: return QObject::tr("the mouse pointer");
    case Type::ClipboardReadWrite: return QObject::tr("the clipboard");
    case Type::LocalFontsAccess: return QObject::tr("the fonts of this computer");
    default: return QObject::tr("a feature of this computer");
    }
#else
    switch (static_cast<QWebEnginePage::Feature>(feature)) {
    case QWebEnginePage::Geolocation: return QObject::tr("your location");
    case QWebEnginePage::Notifications: return QObject::tr("notifications");
    case QWebEnginePage::MediaAudioCapture: return QObject::tr("the microphone");
    case QWebEnginePage::MediaVideoCapture: return QObject::tr("the camera");
    case QWebEnginePage::MediaAudioVideoCapture: return QObject::tr("the camera and the microphone");
    case QWebEnginePage::DesktopVideoCapture:
    case QWebEnginePage::DesktopAudioVideoCapture: return QObject::tr("your screen");
    case QWebEnginePage::MouseLock: return QObject::tr("the mouse pointer");
    }
    return QObject::tr("a feature of this computer");
#endif
}

} // namespace

PageRequests::PageRequests(EnginePage &page, const BrowserDialogs &dialogs)
    : QObject(&page)
    , page_(page)
    , dialogs_(dialogs)
{
    connect(&page, &QWebEnginePage::authenticationRequired, this,
            [this](const QUrl &url, QAuthenticator *authenticator) { AskCredentials(url.host(), *authenticator, false); });
    connect(&page, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl &, QAuthenticator *authenticator, const QString &proxyHost) {
                AskCredentials(proxyHost, *authenticator, true);
            });
    connect(&page, &QWebEnginePage::certificateError, this, &PageRequests::AskAboutCertificate);

    // Questions wait until the engine's callback has returned: no dialog runs inside it.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    connect(&page, &QWebEnginePage::permissionRequested, this, [this](QWebEnginePermission permission) {
        QTimer::singleShot(0, this, [this, permission]() mutable {
            const QString origin = OriginText(permission.origin());
            if (!page_.OutOfSight() && AskPermission(origin, FeatureDescription(static_cast<int>(permission.permissionType()))))
                permission.grant();
            else
                permission.deny();
        });
    });
#else
    connect(&page, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                QTimer::singleShot(0, this, [this, origin, feature] {
                    const bool allow = !page_.OutOfSight() && AskPermission(OriginText(origin), FeatureDescription(static_cast<int>(feature)));
                    page_.setFeaturePermission(origin, feature,
                                               allow ? QWebEnginePage::PermissionGrantedByUser
                                                     : QWebEnginePage::PermissionDeniedByUser);
                });
            });
#endif
}

// The engine waits for the answer: the dialog runs inside its request. A
// cancel leaves the authenticator empty, and the engine shows the server's
// own 401 or 407 page.
void PageRequests::AskCredentials(const QString &host, QAuthenticator &authenticator, bool proxy)
{
    std::optional<Credentials> answer;
    if (!page_.OutOfSight()) {
        const EnginePage::Asking asking(page_);
        answer = dialogs_.login->Ask(host, authenticator.realm(), proxy);
    }
    // A window that ended while the question was open takes no answer.
    if (!answer || page_.OutOfSight()) {
        authenticator = QAuthenticator();
        return;
    }
    authenticator.setUser(answer->user);
    authenticator.setPassword(answer->password);
}

// The engine holds the navigation until the error is answered; every error
// it reports gets exactly one answer, and only once the question is over.
void PageRequests::AskAboutCertificate(QWebEngineCertificateError error)
{
    if (!error.isOverridable())
        return; // the engine shows its own error page
    if (page_.OutOfSight()) {
        error.rejectCertificate();
        return;
    }
    const QString key = CertificateKey(error);
    if (acceptedCertificates_.contains(key)) {
        error.acceptCertificate();
        return;
    }
    error.defer();
    for (auto &waiting : certificateQuestions_) {
        if (waiting.key == key) {
            waiting.errors.append(error);
            return;
        }
    }
    certificateQuestions_.push_back({key, {error}});
    ScheduleCertificateQuestion();
}

// Questions wait until the engine's callback has returned: no dialog runs inside it.
void PageRequests::ScheduleCertificateQuestion()
{
    if (certificateQuestionScheduled_ || certificateQuestionOpen_ || certificateQuestions_.empty())
        return;
    certificateQuestionScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        certificateQuestionScheduled_ = false;
        AskNextCertificateQuestion();
    });
}

void PageRequests::AskNextCertificateQuestion()
{
    if (certificateQuestionOpen_ || certificateQuestions_.empty())
        return;
    certificateQuestionOpen_ = true;
    // Copies: errors joining this question while it is open change the list.
    const QWebEngineCertificateError first = certificateQuestions_.front().errors.first();
    bool goOn = false;
    {
        const EnginePage::Asking asking(page_);
        goOn = dialogs_.certificate->GoOnAnyway(first.url().host(), first.description()) && !page_.OutOfSight();
    }
    CertificateQuestionWaiting answered = std::move(certificateQuestions_.front());
    certificateQuestions_.pop_front();
    certificateQuestionOpen_ = false;
    if (goOn)
        acceptedCertificates_.insert(answered.key);
    for (QWebEngineCertificateError &error : answered.errors) {
        if (goOn)
            error.acceptCertificate();
        else
            error.rejectCertificate();
    }
    ScheduleCertificateQuestion();
}

bool PageRequests::AskPermission(const QString &origin, const QString &feature)
{
    const QString key = origin + u' ' + feature;
    const auto known = permissions_.constFind(key);
    if (known != permissions_.constEnd())
        return *known;
    bool allow = false;
    {
        const EnginePage::Asking asking(page_);
        allow = dialogs_.permission->Allow(origin, feature);
    }
    if (page_.OutOfSight())
        return false; // the window ended, or went out of sight, while it asked
    permissions_.insert(key, allow);
    return allow;
}

} // namespace quorlane
