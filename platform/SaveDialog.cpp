// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveDialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

namespace quorlane {
namespace {

// The name field's completion list is a popup window of its own. Left open
// when Enter closes the dialog, unseen, it would take the next click (which
// only closes it) and the keys after it.
void CloseLeftOverPopups()
{
    constexpr int kMostNested = 8; // popups open inside popups: a few at most
    for (int i = 0; i < kMostNested; ++i) {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        popup->close();
    }
}

// Qt's dialog reads `~` from the process's HOME when the name is taken: the
// name is written out with the user's home first.
class UserHomeDialog : public QFileDialog {
public:
    UserHomeDialog(QWidget *owner, const QString &proposedPath, const QString &userHome)
        : QFileDialog(owner, QGuiApplication::applicationDisplayName(), QFileInfo(proposedPath).absolutePath())
        , userHome_(userHome)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setSidebarUrls({QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(userHome_)});
        selectFile(QFileInfo(proposedPath).fileName());
        TakeHomeShortcut();
        if (auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            connect(name, &QLineEdit::textEdited, this, [this, name] { WriteOutTilde(*name); });
    }

    void accept() override
    {
        if (auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(ExpandTilde(name->text(), userHome_));
        QFileDialog::accept();
    }

private:
    // Qt's "go to the home folder" key (Ctrl+Shift+H) goes to the process's HOME.
    void TakeHomeShortcut()
    {
        const QKeySequence goHome(Qt::CTRL | Qt::SHIFT | Qt::Key_H);
        for (QAction *action : actions()) {
            if (action->shortcut() != goHome)
                continue;
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this] { setDirectory(userHome_); });
        }
    }

    // The name field's completion reads "~/" with the process's HOME: the
    // moment it is typed, it is written out as the user's home, so what the
    // completion lists, and what Enter takes, is there.
    void WriteOutTilde(QLineEdit &name) const
    {
        const QString typed = name.text();
        if (!typed.startsWith(QStringLiteral("~/")))
            return;
        const qsizetype cursor = name.cursorPosition();
        const QString written = ExpandTilde(typed, userHome_);
        name.setText(written);
        name.setCursorPosition(static_cast<int>(cursor + written.size() - typed.size()));
    }

    const QString userHome_;
};

} // namespace

FileSaveDialog::FileSaveDialog()
    : userHome_(UserHome())
{
}

std::optional<QString> FileSaveDialog::AskPath(const QString &proposedPath)
{
    const QPointer<QWidget> owner = QApplication::activeWindow();
    UserHomeDialog dialog(owner, proposedPath, userHome_);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    CloseLeftOverPopups();
    if (owner)
        owner->activateWindow(); // the keys go back where they went before
    const QStringList chosen = dialog.selectedFiles();
    if (!accepted || chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first();
}

QString ExpandTilde(const QString &typed, const QString &home)
{
    if (typed == QStringLiteral("~"))
        return home;
    if (typed.startsWith(QStringLiteral("~/")))
        return home + typed.mid(1);
    return typed;
}

// Qt takes a HOME that is not set for the root folder.
QString UserHome()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    if (const passwd *account = ::getpwuid(::geteuid()); account && account->pw_dir && *account->pw_dir)
        return QDir::cleanPath(QFile::decodeName(account->pw_dir));
    return QDir::rootPath();
}

QString DownloadsFolder()
{
    // Without HOME, Qt's answer would be a folder under the root folder.
    if (qEnvironmentVariableIsEmpty("HOME"))
        return UserHome();
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? UserHome() : downloads;
}

} // namespace quorlane
