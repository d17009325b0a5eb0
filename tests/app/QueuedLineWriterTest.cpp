// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of --log go through a queue to a thread of their own: in order
// and whole to a reader that reads; counted, and said in their place, when a
// reader that stops reading leaves no room; a failed write said once; and
// the end never waits for a reader that does not read.
#include "app/QueuedLineWriter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace quorlane {
namespace {

using std::chrono::steady_clock;

// Far enough off never to be reached by a writer whose reader reads.
steady_clock::time_point Unhurried()
{
    return steady_clock::now() + std::chrono::minutes(5);
}

// A pipe, shrunk to the least the system allows, so that a reader that does
// not read is found out after a few lines.
struct Pipe {
    Pipe()
    {
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
        size = static_cast<std::size_t>(::fcntl(fds[1], F_GETPIPE_SZ));
    }
    ~Pipe()
    {
        CloseReadEnd();
        CloseWriteEnd();
    }
    void CloseReadEnd() { Close(fds[0]); }
    void CloseWriteEnd() { Close(fds[1]); }
    static void Close(int &fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int fds[2] = {-1, -1};
    std::size_t size = 0;
};

// Reads until the pipe's writers are gone, on a thread of its own.
class Reader {
public:
    explicit Reader(int fd)
        : thread_([this, fd] {
            char chunk[4096];
            ssize_t got = 0;
            while ((got = ::read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR))
                read_.append(chunk, got > 0 ? got : 0);
        })
    {
    }
    // Once the write end is closed.
    QByteArray All()
    {
        thread_.join();
        return read_;
    }

private:
    QByteArray read_;
    std::thread thread_;
};

// Exactly `count` bytes from `fd`.
QByteArray ReadExactly(int fd, std::size_t count)
{
    QByteArray read;
    char chunk[4096];
    while (static_cast<std::size_t>(read.size()) < count) {
        const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, count - static_cast<std::size_t>(read.size())));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        read.append(chunk, got);
    }
    return read;
}

// Line `number`, 64 bytes with its newline.
QByteArray Line(int number)
{
    return QByteArray::number(number).rightJustified(8, '0') + ' ' + QByteArray(54, 'x') + '\n';
}

QByteArray DroppedLine(std::uint64_t count)
{
    return "dropped " + QByteArray::number(static_cast<qulonglong>(count)) + '\n';
}

QueuedLineWriter::Failure Unexpected()
{
    return [](int error) { ADD_FAILURE() << "the writing failed: " << error; };
}

TEST(QueuedLineWriterTest, QueueTakesALineWhileItHasRoomAndNoneWasDroppedSinceTheWriterTookIt)
{
    struct Case {
        std::size_t queued, line;
        std::uint64_t dropped;
        bool takes;
    };
    const Case cases[] = {
        {0, 10, 0, true},    {90, 10, 0, true},   {91, 10, 0, false},
        {0, 1000, 0, true},  // longer than the queue, and the queue is empty: it goes
        {0, 10, 1, false},   // one went since the writer took the queue: its count comes first
        {50, 10, 3, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QueueTakes(c.queued, c.line, c.dropped, 100), c.takes)
            << c.queued << " queued, a line of " << c.line << ", " << c.dropped << " dropped";
}

TEST(QueuedLineWriterTest, LinesReachAReaderThatReadsWholeAndInOrder)
{
    Pipe pipe;
    Reader reader(pipe.fds[0]);
    QByteArray sent;
    {
        QueuedLineWriter writer(QueuedLineWriter::Borrowed{pipe.fds[1]}, 1024 * 1024, DroppedLine, Unexpected());
        for (int number = 1; number <= 2000; ++number) {
            sent += Line(number);
            EXPECT_TRUE(writer.Add(Line(number))) << number;
        }
        EXPECT_TRUE(writer.FinishBy(Unhurried()));
        EXPECT_FALSE(writer.Add(Line(2001))) << "added after the end";
    }
    pipe.CloseWriteEnd();
    EXPECT_EQ(reader.All(), sent);
}

// The numbers of the lines read and the counts said in their place: each
// count stands exactly for the lines missing where it was written.
TEST(QueuedLineWriterTest, LinesAReaderLeftNoRoomForAreCountedAndTheCountIsWrittenWhereTheyWere)
{
    Pipe pipe;
    constexpr std::size_t kCapacity = 1024;
    std::vector<bool> queued{false}; // by line number, from 1
    std::uint64_t dropped = 0;
    std::size_t queuedBytes = 0;
    QueuedLineWriter writer(QueuedLineWriter::Borrowed{pipe.fds[1]}, kCapacity, DroppedLine, Unexpected());
    // More than the pipe holds, so that the writer waits for the reader, and
    // lines past what the queue holds meanwhile.
    for (int number = 1; queuedBytes <= pipe.size || dropped < 5; ++number) {
        queued.push_back(writer.Add(Line(number)));
        if (queued.back())
            queuedBytes += static_cast<std::size_t>(Line(number).size());
        else
            ++dropped;
    }
    // The reader reads again, and more lines come.
    Reader reader(pipe.fds[0]);
    const int last = static_cast<int>(queued.size()) - 1 + 50;
    for (int number = static_cast<int>(queued.size()); number <= last; ++number) {
        queued.push_back(writer.Add(Line(number)));
        dropped += queued.back() ? 0 : 1;
    }
    ASSERT_TRUE(writer.FinishBy(Unhurried()));
    pipe.CloseWriteEnd();

    const QList<QByteArray> lines = reader.All().split('\n');
    ASSERT_TRUE(lines.back().isEmpty()) << "the last line is whole";
    int expected = 1;
    std::uint64_t said = 0;
    int countLines = 0;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (line.startsWith("dropped ")) {
            const int count = line.mid(8).toInt();
            for (int gone = 0; gone < count; ++gone, ++expected)
                ASSERT_FALSE(queued.at(static_cast<std::size_t>(expected))) << "line " << expected << " was queued";
            said += static_cast<std::uint64_t>(count);
            ++countLines;
            continue;
        }
        ASSERT_EQ(line + '\n', Line(expected)) << "line " << i;
        ASSERT_TRUE(queued.at(static_cast<std::size_t>(expected))) << "line " << expected << " was dropped";
        ++expected;
    }
    EXPECT_EQ(expected, last + 1) << "every line is there, or counted";
    EXPECT_EQ(said, dropped);
    EXPECT_GE(countLines, 1);
}

TEST(QueuedLineWriterTest, AFailedWriteIsReportedOnceAndTheWritingEnds)
{
    std::signal(SIGPIPE, SIG_IGN); // as the program does: a reader gone is a failed write
    QTemporaryDir folder;
    Pipe readerGone;
    readerGone.CloseReadEnd();
    struct Case {
        const char *what;
        QueuedLineWriter::Destination destination;
        int error;
    };
    const Case cases[] = {
        {"a full disk", QueuedLineWriter::OwnFile{"/dev/full"}, ENOSPC},
        {"a reader that went away", QueuedLineWriter::Borrowed{readerGone.fds[1]}, EPIPE},
        {"a file that could not be opened", QueuedLineWriter::OwnFile{folder.path().toStdString()}, EISDIR},
    };
    for (const Case &c : cases) {
        std::vector<int> failures;
        QueuedLineWriter writer(c.destination, 1024 * 1024, DroppedLine,
                                [&failures](int error) { failures.push_back(error); });
        for (int number = 1; number <= 5; ++number)
            writer.Add(Line(number));
        EXPECT_TRUE(writer.FinishBy(Unhurried())) << c.what;
        EXPECT_EQ(failures, std::vector<int>{c.error}) << c.what;
        EXPECT_FALSE(writer.Add(Line(6))) << c.what;
    }
}

TEST(QueuedLineWriterTest, TheEndDoesNotWaitForAReaderThatDoesNotReadAndWhatWasQueuedStillReachesIt)
{
    Pipe pipe;
    QueuedLineWriter writer(QueuedLineWriter::Borrowed{pipe.fds[1]}, 1024 * 1024, DroppedLine, Unexpected());
    QByteArray sent;
    for (int number = 1; static_cast<std::size_t>(sent.size()) <= 2 * pipe.size; ++number) {
        ASSERT_TRUE(writer.Add(Line(number)));
        sent += Line(number);
    }
    // More than the pipe holds is queued, and nothing reads it.
    EXPECT_FALSE(writer.FinishBy(steady_clock::now()));
    // The writer, left to itself, still writes it all once the reader reads.
    EXPECT_EQ(ReadExactly(pipe.fds[0], static_cast<std::size_t>(sent.size())), sent);
}

} // namespace
} // namespace quorlane
