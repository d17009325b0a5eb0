// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace quorlane {

// Holds the signals EndOnSignals takes (blocked, for the main thread and
// the threads it starts) from before the program makes anything it must
// remove, until EndOnSignals is in place: one that comes meanwhile waits,
// and ends the program in order once the event loop runs.
void HoldEndingSignals();

// A session that logs out (SIGTERM), Ctrl+C in a terminal (SIGINT) and a
// terminal that goes away (SIGHUP) end the program the way closing its
// window does: `end` runs in the event loop, so shut-down happens in order
// and the engine's private folder is removed. One instance at a time; signals
// held until now are let through.
class EndOnSignals : public QObject {
public:
    explicit EndOnSignals(std::function<void()> end);
    ~EndOnSignals() override;
    EndOnSignals(const EndOnSignals &) = delete;
    EndOnSignals &operator=(const EndOnSignals &) = delete;

private:
    void Take();

    std::function<void()> end_;
    int pipe_[2] = {-1, -1};
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace quorlane
