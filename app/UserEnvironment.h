// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>

namespace quorlane {

// Names, separated by spaces, of the variables a launcher (scripts/start.sh)
// set for the program on its own account rather than the user's.
inline constexpr char kLauncherSetVariable[] = "QUORLANE_LAUNCHER_SET";

// The environment as the user set it: what the program was started with,
// less what its launcher set for it, and less that list itself. Programs
// started for the user (the desktop's handler of a link) get this.
QProcessEnvironment UsersOwnEnvironment(const QProcessEnvironment &started);

} // namespace quorlane
