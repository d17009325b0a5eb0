// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShutdownDeadline.h"

#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

namespace quorlane {

void EndProcessWithin(std::chrono::milliseconds limit, int exitCode)
{
    // A thread of its own: the user-interface thread may be the one held up.
    // Nothing is flushed or destroyed on the way out, as the thread holding
    // things up may own the locks that would need.
    // The cut is said on standard error, written straight to the descriptor
    // (the stream's lock may be held too), so a hang does not pass unseen.
    const std::string notice = "Quorlane Simulator: shut-down was cut short after "
                               + std::to_string(limit.count()) + " ms; the process ended without finishing it.\n";
    std::thread([limit, exitCode, notice] {
        std::this_thread::sleep_for(limit);
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, notice.data(), notice.size());
        std::_Exit(exitCode);
    }).detach();
}

} // namespace quorlane
