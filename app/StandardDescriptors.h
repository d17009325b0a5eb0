// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace quorlane {

// Why `fd` cannot be written to ("is closed", "is open for reading only"),
// or empty when it can.
QString DescriptorWriteProblem(int fd);

// Standard input, output and error the program was started without are
// opened on /dev/null: the next file the program opens would otherwise take
// the number, and get what is meant for them (and what a program it starts
// writes to them).
void FillClosedStandardDescriptors();

} // namespace quorlane
