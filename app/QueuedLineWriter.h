// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

namespace quorlane {

// Whether a line of `lineBytes` is queued, with `queuedBytes` queued and
// `droppedSinceTaken` lines dropped since the writer last took the queue. A
// line longer than the whole queue still goes when the queue is empty. Once
// one line is dropped, every line is until the writer takes the queue: the
// count is then written exactly where the lines it stands for were.
bool QueueTakes(std::size_t queuedBytes, std::size_t lineBytes, std::uint64_t droppedSinceTaken, std::size_t capacity);

// Lines written to a file, a pipe or a terminal by a thread of their own,
// so that whoever hands them over never waits for the reader: a reader that
// stops reading (`| less`, paused) fills the pipe, and only this thread
// waits. Lines are taken into a queue of `capacity` bytes; a line that
// finds it full is dropped and counted, and once the thread has written
// what was queued before it, `droppedLine(count)` is written in its place.
// A write that fails is reported once, through `failed`, on the writer's
// thread, and ends the writing: the lines that come later are let go.
class QueuedLineWriter {
public:
    // Written to, never closed: standard output.
    struct Borrowed {
        int fd;
    };
    // Opened on the writer's thread (made, or emptied), so that a FIFO
    // without its reader yet holds up only that thread; closed at the end.
    struct OwnFile {
        std::string path; // as the system names it
    };
    using Destination = std::variant<Borrowed, OwnFile>;
    using DroppedLine = std::function<QByteArray(std::uint64_t count)>;
    // The error of the write, or of the opening, that failed.
    using Failure = std::function<void(int error)>;

    QueuedLineWriter(Destination destination, std::size_t capacity, DroppedLine droppedLine, Failure failed);
    // Without FinishBy before, finishes by now: what is still queued is
    // written only as far as the writer gets before the process ends.
    ~QueuedLineWriter();
    QueuedLineWriter(const QueuedLineWriter &) = delete;
    QueuedLineWriter &operator=(const QueuedLineWriter &) = delete;

    // Queues `line` (whole, newline-ended) without waiting for the writer.
    // False when it was not queued: the queue is full (it is counted as
    // dropped), or the writing has ended on a failure.
    bool Add(QByteArray line);

    // Lets the writer write what is queued until `deadline`, then returns:
    // true when everything was written (or the writing had failed), false
    // when a reader that does not read held it past the deadline. The writer
    // is then left to itself, and ends with the process. Adds nothing after.
    bool FinishBy(std::chrono::steady_clock::time_point deadline);

private:
    // What the writer's thread and the callers share; the thread holds it
    // too, as it may outlive this object (see FinishBy).
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake; // lines, or the end, for the writer
        std::condition_variable done; // the writer has finished
        std::deque<QByteArray> lines;
        std::size_t queuedBytes = 0;
        std::uint64_t dropped = 0; // since the writer last took the queue
        bool finishing = false;
        bool failed = false;
        bool finished = false;
    };
    static void Run(const std::shared_ptr<Shared> &shared, const Destination &destination, const DroppedLine &droppedLine,
                    const Failure &failed);

    std::shared_ptr<Shared> shared_;
    const std::size_t capacity_;
    std::thread thread_;
};

} // namespace quorlane
