// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

namespace quorlane {

// The program stores nothing, but what it runs would: the engine keeps a
// certificate store under $HOME/.pki/nssdb and a folder for its off-the-record
// profile under the data folder once a page touches storage, and Qt's own
// file dialog saves its settings in the user's configuration folder. While
// the engine runs, HOME, the XDG configuration, data, cache and state folders
// and Qt's user settings all name an empty folder of the program's own,
// removed afterwards; the user's values come back. TMPDIR names a folder in
// it too, for the engine's temporary files. The folder is made in the temp
// folder TMPDIR names, or in /tmp where that is no folder that can be
// written. What the user sees or
// starts meanwhile takes the user's values, found before (the save dialog,
// links handed to the desktop); the user's fonts are linked in. A folder left by a run that crashed is
// removed when the next one makes its own.
class EngineHome {
public:
    // The private folder of the latest EngineHome alive, empty when none is.
    static QString CurrentFolder();

    EngineHome();
    ~EngineHome();
    EngineHome(const EngineHome &) = delete;
    EngineHome &operator=(const EngineHome &) = delete;

private:
    void Redirect(const char *variable, const QByteArray &value);
    void KeepSessionFiles();
    void KeepUserFonts();

    QTemporaryDir folder_;
    int ownerLock_ = -1; // held while the folder is in use
    EngineHome *previous_ = nullptr; // the one current before this
    // Each variable changed here, with the user's value if it had one.
    std::vector<std::pair<const char *, std::optional<QByteArray>>> saved_;
};

} // namespace quorlane
