// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace quorlane {

// Asks whether a site may use a feature of the machine (location, camera, ...).
class PermissionQuestion {
public:
    virtual ~PermissionQuestion() = default;
    virtual bool Allow(const QString &origin, const QString &feature) = 0;
};

// A question box titled with the application title, Yes / No, No the default.
class MessageBoxPermissionQuestion : public PermissionQuestion {
public:
    bool Allow(const QString &origin, const QString &feature) override;
};

} // namespace quorlane
