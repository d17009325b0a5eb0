#include "CertificateQuestion.h"

#include <QApplication>
#include <QMessageBox>

namespace quorlane {

bool MessageBoxCertificateQuestion::GoOnAnyway(const QString &host, const QString &problem)
{
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    QObject::tr("The certificate of %1 is not trusted:\n%2\n\nGo on anyway?").arg(host, problem),
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace quorlane
