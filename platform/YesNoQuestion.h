// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>

namespace quorlane {

// A question box titled with the application title, Yes / No, with No the
// default and the answer to Escape: true only for Yes.
bool AskYesNoDefaultNo(QMessageBox::Icon icon, const QString &text);

} // namespace quorlane
