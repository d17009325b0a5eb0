// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace quorlane {

// Asks whether to go on to a host whose certificate the engine did not trust.
class CertificateQuestion {
public:
    virtual ~CertificateQuestion() = default;
    virtual bool GoOnAnyway(const QString &host, const QString &problem) = 0;
};

// A question box titled with the application title, Yes / No, No the default:
// Enter or Escape refuses.
class MessageBoxCertificateQuestion : public CertificateQuestion {
public:
    bool GoOnAnyway(const QString &host, const QString &problem) override;
};

} // namespace quorlane
