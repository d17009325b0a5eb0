// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

namespace quorlane {

// Closing the window ends the process at once, whatever the browser engine
// is still doing (a page loading, a request it waits for, its own threads
// winding down). Called when the event loop has ended: the window, the
// engine and the modules get `limit` to shut down in order; a shut-down
// still running then is cut short, said on standard error, and the process
// ends with `exitCode`.
void EndProcessWithin(std::chrono::milliseconds limit, int exitCode);

} // namespace quorlane
