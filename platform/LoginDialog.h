// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace quorlane {

struct Credentials {
    QString user;
    QString password;
};

// Asks for a user name and password when a server or a proxy wants them.
class LoginDialog {
public:
    virtual ~LoginDialog() = default;
    // Nothing when the user cancels.
    virtual std::optional<Credentials> Ask(const QString &host, const QString &realm, bool proxy) = 0;
};

// The small modal dialog the user sees: the host and the realm named, the
// user-name field focused, Enter accepts, Escape cancels.
class ModalLoginDialog : public LoginDialog {
public:
    std::optional<Credentials> Ask(const QString &host, const QString &realm, bool proxy) override;
};

} // namespace quorlane
