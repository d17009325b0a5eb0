#include "ShutdownDeadline.h"

#include <cstdlib>
#include <thread>

namespace quorlane {

void EndProcessWithin(std::chrono::milliseconds limit, int exitCode)
{
    // A thread of its own: the user-interface thread may be the one held up.
    // Nothing is flushed or destroyed on the way out, as the thread holding
    // things up may own the locks that would need.
    std::thread([limit, exitCode] {
        std::this_thread::sleep_for(limit);
        std::_Exit(exitCode);
    }).detach();
}

} // namespace quorlane
