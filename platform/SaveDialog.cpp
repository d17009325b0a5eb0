#include "SaveDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace quorlane {

std::optional<QString> FileSaveDialog::AskPath(const QString &proposedPath)
{
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(),
                                                      QGuiApplication::applicationDisplayName(), proposedPath);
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
