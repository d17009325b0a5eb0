// SPDX-License-Identifier: GPL-3.0-or-later
#include "CertificateQuestion.h"

#include "YesNoQuestion.h"

namespace quorlane {

bool MessageBoxCertificateQuestion::GoOnAnyway(const QString &host, const QString &problem)
{
    return AskYesNoDefaultNo(QMessageBox::Warning,
                             QObject::tr("The certificate of %1 is not trusted:\n%2\n\nGo on anyway?").arg(host, problem));
}

} // namespace quorlane
