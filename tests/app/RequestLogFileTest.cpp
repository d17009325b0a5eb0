// SPDX-License-Identifier: GPL-3.0-or-later
// --log: one JSON object per line, each line whole; a path that cannot be
// written refused at the start; a write that fails said once, and the log
// ends there.
#include "app/RequestLogFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorlane {
namespace {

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

TEST(RequestLogFileTest, EachRequestIsOneJsonLine)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("requests.jsonl"));
    std::vector<QString> complaints;
    {
        auto opened = RequestLogFile::Open(path, [&](const QString &line) { complaints.push_back(line); });
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<RequestLogFile>>(opened));
        auto &log = *std::get<std::unique_ptr<RequestLogFile>>(opened);
        log.Write(Batch(2));
        // Flushed per line: readable while the program runs.
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll().count('\n'), 2);
        RequestEvent update = Batch(1).front();
        update.type = RequestEvent::Type::Update;
        log.Write({update});
    }
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().split('\n');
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

TEST(RequestLogFileTest, APathThatCannotBeWrittenIsRefusedWithOneLine)
{
    QTemporaryDir folder;
    for (const QString &path : {folder.path(), folder.filePath(QStringLiteral("missing/requests.jsonl"))}) {
        auto opened = RequestLogFile::Open(path, [](const QString &) {});
        ASSERT_TRUE(std::holds_alternative<QString>(opened)) << path.toStdString();
        const QString line = std::get<QString>(opened);
        EXPECT_TRUE(line.startsWith(u"quorlane-simulator: --log: ")) << line.toStdString();
        EXPECT_TRUE(line.contains(path)) << line.toStdString();
        EXPECT_FALSE(line.contains(u'\n'));
    }
}

// A full disk: /dev/full fails every write.
TEST(RequestLogFileTest, AFailedWriteIsSaidOnceAndTheLogEnds)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full on this system";
    std::vector<QString> complaints;
    auto opened = RequestLogFile::Open(QStringLiteral("/dev/full"), [&](const QString &line) { complaints.push_back(line); });
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<RequestLogFile>>(opened));
    auto &log = *std::get<std::unique_ptr<RequestLogFile>>(opened);
    log.Write(Batch(3));
    log.Write(Batch(2));
    ASSERT_EQ(complaints.size(), 1u);
    EXPECT_TRUE(complaints[0].contains(u"/dev/full")) << complaints[0].toStdString();
    EXPECT_TRUE(complaints[0].contains(u"the run goes on")) << complaints[0].toStdString();
    EXPECT_TRUE(log.Failed());
}

} // namespace
} // namespace quorlane
