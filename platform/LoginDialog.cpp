// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoginDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quorlane {

std::optional<Credentials> ModalLoginDialog::Ask(const QString &host, const QString &realm, bool proxy)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QGuiApplication::applicationDisplayName());
    dialog.setWindowModality(Qt::ApplicationModal);
    auto *layout = new QFormLayout(&dialog);
    const QString who = proxy ? QObject::tr("The proxy %1").arg(host) : QObject::tr("The server %1").arg(host);
    auto *question = new QLabel(QObject::tr("%1 asks for a user name and password.").arg(who.toHtmlEscaped()), &dialog);
    question->setWordWrap(true);
    layout->addRow(question);
    if (!realm.isEmpty()) {
        auto *realmLabel = new QLabel(QObject::tr("Realm: %1").arg(realm), &dialog);
        realmLabel->setTextFormat(Qt::PlainText);
        realmLabel->setWordWrap(true);
        layout->addRow(realmLabel);
    }
    auto *user = new QLineEdit(&dialog);
    auto *password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    layout->addRow(QObject::tr("User name:"), user);
    layout->addRow(QObject::tr("Password:"), password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    user->setFocus();

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return Credentials{user->text(), password->text()};
}

} // namespace quorlane
