// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace quorlane {

// Asks whether a link of a scheme that is not one of the handset's own apps
// (help:, smb:, sftp:, apt:, vscode:, one a page invents) may go to the
// desktop's program for it: such programs open files, shares or installers.
class LinkQuestion {
public:
    virtual ~LinkQuestion() = default;
    // `link` is the whole address, `handler` the program that would open it.
    virtual bool Open(const QString &scheme, const QString &handler, const QString &link) = 0;
};

// A question box titled with the application title, Yes / No, No the
// default: Enter or Escape refuses.
class MessageBoxLinkQuestion : public LinkQuestion {
public:
    bool Open(const QString &scheme, const QString &handler, const QString &link) override;
};

} // namespace quorlane
