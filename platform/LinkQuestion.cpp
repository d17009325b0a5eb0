// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinkQuestion.h"

#include "YesNoQuestion.h"

namespace quorlane {

bool MessageBoxLinkQuestion::Open(const QString &scheme, const QString &handler, const QString &link)
{
    return AskYesNoDefaultNo(QMessageBox::Question,
                             QObject::tr("The page wants to open a %1 link with %2:\n%3\n\nOpen it?")
                                 .arg(scheme + QLatin1Char(':'), handler, link));
}

} // namespace quorlane
