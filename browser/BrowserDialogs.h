// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorlane {

class CertificateQuestion;
class DesktopLinks;
class ErrorDisplay;
class LoginDialog;
class PermissionQuestion;
class SaveDialog;

// What the browser control shows the user on a page's behalf. Each can be
// replaced, as tests do to answer without a dialog.
struct BrowserDialogs {
    ErrorDisplay *errors = nullptr;
    LoginDialog *login = nullptr;
    CertificateQuestion *certificate = nullptr;
    PermissionQuestion *permission = nullptr;
    SaveDialog *save = nullptr;
    // Where links the engine does not load itself go (mail, phone, maps...).
    DesktopLinks *links = nullptr;
};

} // namespace quorlane
