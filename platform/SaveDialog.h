#pragma once

#include <QString>

#include <optional>

namespace quorlane {

// Asks where to save a file, proposing a path the user may change.
class SaveDialog {
public:
    virtual ~SaveDialog() = default;
    // The path the user accepted; nothing when the user cancels.
    virtual std::optional<QString> AskPath(const QString &proposedPath) = 0;
};

// The platform's own save dialog.
class FileSaveDialog : public SaveDialog {
public:
    std::optional<QString> AskPath(const QString &proposedPath) override;
};

// The user's downloads folder, or the home folder where there is none.
QString DownloadsFolder();

} // namespace quorlane
