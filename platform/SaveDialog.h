// SPDX-License-Identifier: GPL-3.0-or-later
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

// Qt's own save dialog, in the user's home: `~` in a typed name (and its
// completion), the sidebar's home entry and the home key (Ctrl+Shift+H) lead
// to the home folder the program was started with,
// while the browser engine has a private one (see EngineHome). Qt's dialog
// rather than the desktop's: the desktop's, run inside this process, would
// take its home from the process's environment.
class FileSaveDialog : public SaveDialog {
public:
    // The user's home is taken now: before the engine starts.
    FileSaveDialog();
    std::optional<QString> AskPath(const QString &proposedPath) override;

private:
    const QString userHome_;
};

// A name typed in the dialog with `~` standing for `home`, written out: "~"
// and "~/..." only ("~user" names another user's home and stays as typed).
QString ExpandTilde(const QString &typed, const QString &home);

// The user's home folder: HOME, or where HOME is not set, the account's home
// in the password database.
QString UserHome();

// The user's downloads folder, or the home folder where there is none (or
// HOME is not set, where the desktop's names for folders are not found).
QString DownloadsFolder();

} // namespace quorlane
