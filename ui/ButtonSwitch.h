// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browser/HistoryStepping.h"

#include <QWidget>

namespace quorlane {

// A button's enabled flag for history stepping: a disabled button takes no click.
class ButtonSwitch : public EnableSwitch {
public:
    explicit ButtonSwitch(QWidget *button) : button_(button) {}
    void SetEnabled(bool enabled) override { button_->setEnabled(enabled); }

private:
    QWidget *button_;
};

} // namespace quorlane
