// SPDX-License-Identifier: GPL-3.0-or-later
#include "QueuedLineWriter.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace quorlane {
namespace {

// All of `bytes`, in as many writes as the reader takes them in: the error
// that stopped it, or 0.
int WriteWhole(int fd, const QByteArray &bytes)
{
    const char *next = bytes.constData();
    auto left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return 0;
}

} // namespace

bool QueueTakes(std::size_t queuedBytes, std::size_t lineBytes, std::uint64_t droppedSinceTaken, std::size_t capacity)
{
    if (droppedSinceTaken > 0)
        return false;
    return queuedBytes == 0 || queuedBytes + lineBytes <= capacity;
}

QueuedLineWriter::QueuedLineWriter(Destination destination, std::size_t capacity, DroppedLine droppedLine,
                                   Failure failed)
    : shared_(std::make_shared<Shared>())
    , capacity_(capacity)
    , thread_([shared = shared_, destination = std::move(destination), droppedLine = std::move(droppedLine),
               failed = std::move(failed)] { Run(shared, destination, droppedLine, failed); })
{
}

QueuedLineWriter::~QueuedLineWriter()
{
    if (thread_.joinable())
        FinishBy(std::chrono::steady_clock::now());
}

bool QueuedLineWriter::Add(QByteArray line)
{
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->failed || shared_->finishing)
            return false;
        const auto bytes = static_cast<std::size_t>(line.size());
        if (!QueueTakes(shared_->queuedBytes, bytes, shared_->dropped, capacity_)) {
            ++shared_->dropped;
            return false;
        }
        shared_->queuedBytes += bytes;
        shared_->lines.push_back(std::move(line));
    }
    shared_->wake.notify_one();
    return true;
}

bool QueuedLineWriter::FinishBy(std::chrono::steady_clock::time_point deadline)
{
    if (!thread_.joinable()) {
        const std::lock_guard lock(shared_->mutex);
        return shared_->finished;
    }
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->finishing = true;
    }
    shared_->wake.notify_one();
    bool finished = false;
    {
        std::unique_lock lock(shared_->mutex);
        finished = shared_->done.wait_until(lock, deadline, [this] { return shared_->finished; });
    }
    // A writer held up by its reader cannot be told to stop in the middle of
    // a write: it is left to end with the process, holding what it uses.
    if (finished)
        thread_.join();
    else
        thread_.detach();
    return finished;
}

void QueuedLineWriter::Run(const std::shared_ptr<Shared> &shared, const Destination &destination,
                           const DroppedLine &droppedLine, const Failure &failed)
{
    int fd = -1;
    int error = 0;
    if (const auto *borrowed = std::get_if<Borrowed>(&destination)) {
        fd = borrowed->fd;
    } else {
        fd = ::open(std::get<OwnFile>(destination).path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            error = errno;
    }
    while (error == 0) {
        std::deque<QByteArray> lines;
        std::uint64_t dropped = 0;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return !shared->lines.empty() || shared->dropped > 0 || shared->finishing; });
            if (shared->lines.empty() && shared->dropped == 0)
                break; // finishing, and all is written
            // Everything queued at once: the lines dropped so far came after
            // all of these (see QueueTakes), so their count follows them.
            lines.swap(shared->lines);
            shared->queuedBytes = 0;
            dropped = std::exchange(shared->dropped, 0);
        }
        for (const QByteArray &line : lines) {
            if ((error = WriteWhole(fd, line)) != 0)
                break;
        }
        if (error == 0 && dropped > 0)
            error = WriteWhole(fd, droppedLine(dropped));
    }
    if (error != 0) {
        {
            const std::lock_guard lock(shared->mutex);
            shared->failed = true;
            shared->lines.clear();
            shared->queuedBytes = 0;
            shared->dropped = 0;
        }
        failed(error);
    }
    if (std::holds_alternative<OwnFile>(destination) && fd >= 0)
        ::close(fd);
    {
        const std::lock_guard lock(shared->mutex);
        shared->finished = true;
    }
    shared->done.notify_all();
}

} // namespace quorlane
