// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CommandLine.h"

#include <functional>

namespace quorlane {

class TFormMain;

using StartWarning = std::function<void(const QString &line)>;

// Puts the command line's values into the window before it is first shown:
// the XID, the language, the network and the window's size for the pane asked for (or the
// largest the screen holds, with a warning). An address goes out as GO! does,
// once the window has been painted, so the window is on screen before the
// engine starts.
void ApplyStartOptions(TFormMain &form, const StartOptions &options, const StartWarning &warn);

// Why the developer tools could not be served on 127.0.0.1:port (the port is
// taken, or not this user's to open); empty when they can.
QString DebuggingPortProblem(quint16 port);

// The engine takes a --remote-debugging-port among its own switches
// (QTWEBENGINE_CHROMIUM_FLAGS) before the option's port: the line that
// refuses the option then, empty when the switches name no port.
QString DebuggingSwitchClash(quint16 port, const QString &engineSwitches);

// The engine's own variable for its developer tools, bound to the loopback address only.
QByteArray DebuggingAddress(quint16 port);

} // namespace quorlane
