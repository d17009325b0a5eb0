// SPDX-License-Identifier: GPL-3.0-or-later
// --log: one JSON object per line, each line whole; a path that cannot be
// written refused at the start without anything made or changed; a write
// that fails said once, and the log ends there.
#include "app/RequestLogFile.h"
#include "app/StandardDescriptors.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace quorlane {
namespace {

std::chrono::steady_clock::time_point Unhurried()
{
    return std::chrono::steady_clock::now() + std::chrono::minutes(5);
}

std::vector<RequestEvent> Batch(int count)
{
    std::vector<RequestEvent> batch;
    for (int i = 1; i <= count; ++i) {
        RequestEvent event;
        event.record.id = static_cast<std::uint64_t>(i);
        event.record.method = "GET";
        event.record.url = QUrl(QStringLiteral("http://h/%1").arg(i));
        batch.push_back(event);
    }
    return batch;
}

QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(RequestLogFileTest, EachRequestIsOneJsonLine)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("requests.jsonl"));
    std::vector<QString> complaints;
    {
        RequestLogFile log(path, [&](const QString &line) { complaints.push_back(line); });
        log.Write(Batch(2));
        RequestEvent update = Batch(1).front();
        update.type = RequestEvent::Type::Update;
        log.Write({update});
        EXPECT_TRUE(log.FinishBy(Unhurried()));
    }
    const QList<QByteArray> lines = Contents(path).split('\n');
    ASSERT_EQ(lines.size(), 4); // three lines, and nothing after the last newline
    EXPECT_TRUE(lines.back().isEmpty());
    const char *events[] = {"request", "request", "update"};
    for (int i = 0; i < 3; ++i) {
        QJsonParseError error{};
        const QJsonDocument line = QJsonDocument::fromJson(lines[i], &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[i].toStdString();
        EXPECT_EQ(line[u"event"].toString().toStdString(), events[i]);
    }
    EXPECT_TRUE(complaints.empty());
}

TEST(RequestLogFileTest, LinesDroppedForASlowReaderAreSaidAsAJsonLineOfTheirOwn)
{
    const QByteArray line = RequestLogDroppedLine(42);
    ASSERT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1);
    QJsonParseError error{};
    const QJsonDocument said = QJsonDocument::fromJson(line, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    EXPECT_EQ(said.object(), (QJsonObject{{QStringLiteral("event"), QStringLiteral("dropped")},
                                          {QStringLiteral("count"), 42}}));
}

// Checked as the program starts, before anything else is: nothing is made,
// nothing is emptied, whatever the answer.
TEST(RequestLogFileTest, APathIsJudgedWithoutMakingOrChangingAnything)
{
    QTemporaryDir folder;
    const QString earlier = folder.filePath(QStringLiteral("earlier.jsonl"));
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"event\":\"request\"}\n");
    }
    struct Case {
        QString path;
        QString refusedFor; // empty: accepted
    };
    const Case cases[] = {
        {earlier, {}},
        {folder.filePath(QStringLiteral("new.jsonl")), {}},
        {folder.path(), QStringLiteral("Is a directory")},
        {folder.filePath(QStringLiteral("missing/requests.jsonl")), QStringLiteral("No such file or directory")},
        {earlier + QStringLiteral("/requests.jsonl"), QStringLiteral("Not a directory")},
    };
    for (const Case &c : cases) {
        const QString line = RequestLogFile::Refusal(c.path);
        if (c.refusedFor.isEmpty()) {
            EXPECT_TRUE(line.isEmpty()) << line.toStdString();
        } else {
            EXPECT_EQ(line, QStringLiteral("quorlane-simulator: --log: \"%1\" cannot be written: %2")
                                .arg(c.path, c.refusedFor));
        }
    }
    EXPECT_EQ(Contents(earlier), "{\"event\":\"request\"}\n");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("earlier.jsonl")});
}

TEST(RequestLogFileTest, StandardOutputIsWrittenToOnlyWhenItIsOpenForWriting)
{
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const int closed = ::dup(fds[0]);
    ::close(closed);
    struct Case {
        int fd;
        QString problem;
    };
    const Case cases[] = {
        {fds[1], {}},
        {fds[0], QStringLiteral("is open for reading only")},
        {closed, QStringLiteral("is closed")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DescriptorWriteProblem(c.fd), c.problem) << c.fd;
    ::close(fds[0]);
    ::close(fds[1]);
}

// A full disk: /dev/full fails every write.
TEST(RequestLogFileTest, AFailedWriteIsSaidOnceAndTheLogEnds)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full on this system";
    std::vector<QString> complaints;
    RequestLogFile log(QStringLiteral("/dev/full"), [&](const QString &line) { complaints.push_back(line); });
    log.Write(Batch(3));
    log.Write(Batch(2));
    EXPECT_TRUE(log.FinishBy(Unhurried()));
    ASSERT_EQ(complaints.size(), 1u);
    EXPECT_EQ(complaints[0], QStringLiteral("quorlane-simulator: --log /dev/full: writing failed (No space left on "
                                            "device): the log ends here, the run goes on"));
}

} // namespace
} // namespace quorlane
