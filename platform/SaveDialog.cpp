#include "SaveDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>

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
    }

    void accept() override
    {
        if (auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(ExpandTilde(name->text(), userHome_));
        QFileDialog::accept();
    }

private:
    const QString userHome_;
};

} // namespace

FileSaveDialog::FileSaveDialog()
    : userHome_(QDir::homePath())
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

QString DownloadsFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QDir::homePath() : downloads;
}

} // namespace quorlane
