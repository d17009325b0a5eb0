#include "PermissionQuestion.h"

#include <QApplication>
#include <QMessageBox>

namespace quorlane {

bool MessageBoxPermissionQuestion::Allow(const QString &origin, const QString &feature)
{
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                    QObject::tr("%1 wants to use %2.\n\nAllow it?").arg(origin, feature),
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace quorlane
