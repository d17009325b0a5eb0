// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace quorlane {

// What the pane shows when the process that ran its page has ended
// abnormally: the page stopped working, and GO loads it again.
class StoppedPage : public QLabel {
    Q_OBJECT
public:
    explicit StoppedPage(QWidget *parent);
};

} // namespace quorlane
