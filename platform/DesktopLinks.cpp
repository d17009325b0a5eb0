#include "DesktopLinks.h"

#include "ErrorDisplay.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace quorlane {

DesktopLinks::DesktopLinks(ErrorDisplay &errors, QProcessEnvironment userEnvironment, QString opener)
    : errors_(errors)
    , userEnvironment_(std::move(userEnvironment))
    , opener_(std::move(opener))
{
    for (const QString &scheme : Schemes())
        QDesktopServices::setUrlHandler(scheme, this, "Open");
}

DesktopLinks::~DesktopLinks()
{
    for (const QString &scheme : Schemes())
        QDesktopServices::unsetUrlHandler(scheme);
}

QStringList DesktopLinks::Schemes()
{
    return {QStringLiteral("mailto"), QStringLiteral("tel"), QStringLiteral("sms")};
}

// The handler runs on its own; what it says goes to the program's output.
// It may keep running after the program (a mail program it starts does).
void DesktopLinks::Open(const QUrl &url)
{
    auto *handler = new QProcess(this);
    handler->setProcessEnvironment(userEnvironment_);
    handler->setProcessChannelMode(QProcess::ForwardedChannels);
    handler->setStandardInputFile(QProcess::nullDevice());
    connect(handler, &QProcess::errorOccurred, this, [this, handler, url](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        Report(url, tr("%1 could not be started (%2)").arg(opener_, handler->errorString()));
        handler->deleteLater();
    });
    connect(handler, &QProcess::finished, this, [this, handler, url](int exitCode, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit)
            Report(url, tr("%1 ended abnormally").arg(opener_));
        else if (exitCode != 0)
            Report(url, tr("%1 found no program for it (exit code %2)").arg(opener_).arg(exitCode));
        handler->deleteLater();
    });
    handler->start(opener_, {url.toString(QUrl::FullyEncoded)});
}

void DesktopLinks::Report(const QUrl &url, const QString &why)
{
    ReportException(errors_,
                    tr("Nothing on this desktop opens %1 links: %2.\n%3")
                        .arg(url.scheme() + QLatin1Char(':'), why, url.toString())
                        .toStdString(),
                    ReportTiming::Later);
}

} // namespace quorlane
