// SPDX-License-Identifier: GPL-3.0-or-later
#include "PermissionQuestion.h"

#include "YesNoQuestion.h"

namespace quorlane {

bool MessageBoxPermissionQuestion::Allow(const QString &origin, const QString &feature)
{
    return AskYesNoDefaultNo(QMessageBox::Question, QObject::tr("%1 wants to use %2.\n\nAllow it?").arg(origin, feature));
}

} // namespace quorlane
