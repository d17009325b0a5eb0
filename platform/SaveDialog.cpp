#include "SaveDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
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

} // namespace

std::optional<QString> FileSaveDialog::AskPath(const QString &proposedPath)
{
    const QPointer<QWidget> owner = QApplication::activeWindow();
    const QString path =
        QFileDialog::getSaveFileName(owner, QGuiApplication::applicationDisplayName(), proposedPath);
    CloseLeftOverPopups();
    if (owner)
        owner->activateWindow(); // the keys go back where they went before
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

QString DownloadsFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QDir::homePath() : downloads;
}

} // namespace quorlane
