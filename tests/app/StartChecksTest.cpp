// SPDX-License-Identifier: GPL-3.0-or-later
// What the start makes of its environment: the engine's switches of a quiet
// run, the line for a display that cannot be opened, a port the engine's own
// switches name, and who holds the developer tools' port once the engine
// should have taken it.
#include "app/DebuggingPortWatch.h"
#include "app/StartOptions.h"
#include "app/ToolkitMessages.h"
#include "app/UserEnvironment.h"

#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlane {
namespace {

TEST(ToolkitMessagesTest, OnlyAUserWhoAsksSeesTheToolkitsMessages)
{
    EXPECT_FALSE(ShowsToolkitMessages(false, false));
    EXPECT_TRUE(ShowsToolkitMessages(true, false));
    EXPECT_TRUE(ShowsToolkitMessages(false, true));
}

TEST(ToolkitMessagesTest, AQuietRunRaisesTheEnginesLogLevelUnlessTheUserChoseIt)
{
    struct Case {
        const char *user, *engineGets;
    };
    const Case cases[] = {
        {"", "--log-level=3"},
        {"  ", "--log-level=3"},
        {"--disable-gpu", "--disable-gpu --log-level=3"},
        {"--remote-debugging-address=127.0.0.1 \"--user-agent=a b\"",
         "--remote-debugging-address=127.0.0.1 \"--user-agent=a b\" --log-level=3"},
        // The user's own choice of the engine's logging stands.
        {"--log-level=0", "--log-level=0"},
        {"--disable-gpu --enable-logging --v=1", "--disable-gpu --enable-logging --v=1"},
        {"--enable-logging=stderr", "--enable-logging=stderr"},
        {"\"--vmodule=net=2\"", "\"--vmodule=net=2\""},
        // Switches that merely start alike are not the logging's.
        {"--vsync-off --log-levels", "--vsync-off --log-levels --log-level=3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuietEngineSwitches(QString::fromLatin1(c.user)), QString::fromLatin1(c.engineGets)) << c.user;
}

TEST(ToolkitMessagesTest, NoDisplaySaysWhichDisplayAndWhatToDo)
{
    struct Case {
        const char *platform, *display, *wayland, *says;
    };
    const Case cases[] = {
        {"", ":55", "", "the X11 display :55 (DISPLAY) could not be opened"},
        {"wayland", ":0", "wayland-0", "the platform QT_QPA_PLATFORM=wayland names could not be started"},
        {"", "", "wayland-9", "the Wayland display wayland-9 (WAYLAND_DISPLAY) could not be opened"},
    };
    for (const Case &c : cases) {
        const QString message = NoDisplayMessage(QString::fromLatin1(c.platform), QString::fromLatin1(c.display),
                                                 QString::fromLatin1(c.wayland));
        EXPECT_TRUE(message.startsWith(QStringLiteral("Quorlane Simulator needs a display: "))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.says))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String("xvfb-run -a quorlane-simulator"))) << message.toStdString();
    }
}

TEST(DebuggingSwitchClashTest, APortAmongTheEnginesSwitchesRefusesTheOption)
{
    for (const char *switches : {"--remote-debugging-port=9333", "--disable-gpu --remote-debugging-port 9333",
                                 "\"--remote-debugging-port=9333\""}) {
        const QString line = DebuggingSwitchClash(9222, QString::fromLatin1(switches));
        EXPECT_TRUE(line.startsWith(QStringLiteral("quorlane-simulator: --remote-debugging-port 9222: "
                                                   "QTWEBENGINE_CHROMIUM_FLAGS names --remote-debugging-port too")))
            << switches << ": " << line.toStdString();
        EXPECT_FALSE(line.contains(u'\n'));
    }
    for (const char *switches : {"", "--disable-gpu", "--remote-debugging-address=127.0.0.1",
                                 "--remote-debugging-pipe", "--x-remote-debugging-port=1"})
        EXPECT_EQ(DebuggingSwitchClash(9222, QString::fromLatin1(switches)), QString()) << switches;
}

TEST(DebuggingPortWatchTest, ListeningSocketsAreReadFromTheKernelsTable)
{
    const QByteArray table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:2406 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 111 1 0 100 0\n"
        "   1: 00000000:2406 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 222 1 0 100 0\n"
        "   2: 0100007F:2406 0100007F:9C40 01 00000000:00000000 00:00000000 00000000     0        0 333 1 0 100 0\n"
        "   3: 0200007F:2406 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 444 1 0 100 0\n"
        "   4: 0100007F:2407 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 555 1 0 100 0\n";
    // 9222 is 2406: listening on the loopback address and on every address;
    // not a connection to it, another address's or the next port.
    EXPECT_EQ(ListeningSockets(table, 9222), (QSet<quint64>{111, 222}));
    EXPECT_EQ(ListeningSockets(table, 9223), (QSet<quint64>{555}));
    EXPECT_EQ(ListeningSockets(table, 80), QSet<quint64>());
    EXPECT_EQ(ListeningSockets(QByteArray(), 9222), QSet<quint64>());
}

// A program of its own that listens on 127.0.0.1:port until it is ended.
class OtherListener {
public:
    explicit OtherListener(quint16 port)
    {
        process_.start(QStringLiteral("python3"),
                       {QStringLiteral("-c"), QStringLiteral("import socket, sys, time\n"
                                                             "s = socket.socket()\n"
                                                             "s.bind(('127.0.0.1', %1))\n"
                                                             "s.listen(1)\n"
                                                             "print('listening', flush=True)\n"
                                                             "time.sleep(60)\n")
                                                  .arg(port)});
        listening_ = process_.waitForReadyRead(20000) && process_.readAll().startsWith("listening");
    }
    ~OtherListener()
    {
        process_.kill();
        process_.waitForFinished();
    }
    bool Listening() const { return listening_; }

private:
    QProcess process_;
    bool listening_ = false;
};

quint16 FreePort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

TEST(DebuggingPortWatchTest, TheListenerIsThisProcessAnotherOrNobody)
{
    QTcpServer own;
    ASSERT_TRUE(own.listen(QHostAddress::LocalHost, 0));
    EXPECT_EQ(ListenerOf(own.serverPort()), PortListener::ThisProcess);

    const quint16 port = FreePort();
    EXPECT_EQ(ListenerOf(port), PortListener::Nobody);
    const OtherListener other(port);
    ASSERT_TRUE(other.Listening());
    EXPECT_EQ(ListenerOf(port), PortListener::Another);
}

TEST(DebuggingPortWatchTest, ThePortLostToAnotherProgramIsReportedOnce)
{
    const quint16 port = FreePort();
    int lost = 0;
    const DebuggingPortWatch watch(port, [&lost] { ++lost; });
    QTest::qWait(300); // nobody listens yet: the engine has not started
    EXPECT_EQ(lost, 0);
    const OtherListener other(port);
    ASSERT_TRUE(other.Listening());
    ASSERT_TRUE(QTest::qWaitFor([&lost] { return lost > 0; }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(lost, 1);
}

TEST(DebuggingPortWatchTest, ThePortTakenByThisProcessIsNeverReported)
{
    const quint16 port = FreePort();
    int lost = 0;
    const DebuggingPortWatch watch(port, [&lost] { ++lost; });
    QTcpServer engine;
    ASSERT_TRUE(engine.listen(QHostAddress::LocalHost, port));
    QTest::qWait(300);
    engine.close();
    // Once the engine holds the port, the watch has ended: another program
    // taking it later is no race of the start.
    const OtherListener other(port);
    ASSERT_TRUE(other.Listening());
    QTest::qWait(300);
    EXPECT_EQ(lost, 0);
}

TEST(UserEnvironmentTest, WhatTheLauncherSetIsNotTheUsers)
{
    struct Case {
        const char *launcherSet;
        QStringList left;
    };
    const Case cases[] = {
        {nullptr, {"HOME=/home/ann", "QTWEBENGINE_DISABLE_SANDBOX=1", "QT_LOGGING_RULES=*=true"}},
        {"", {"HOME=/home/ann", "QTWEBENGINE_DISABLE_SANDBOX=1", "QT_LOGGING_RULES=*=true"}},
        {"QTWEBENGINE_DISABLE_SANDBOX", {"HOME=/home/ann", "QT_LOGGING_RULES=*=true"}},
        {"QTWEBENGINE_DISABLE_SANDBOX  QT_LOGGING_RULES NOT_SET", {"HOME=/home/ann"}},
    };
    for (const Case &c : cases) {
        QProcessEnvironment started;
        started.insert(QStringLiteral("HOME"), QStringLiteral("/home/ann"));
        started.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        started.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*=true"));
        if (c.launcherSet)
            started.insert(QString::fromLatin1(kLauncherSetVariable), QString::fromLatin1(c.launcherSet));
        QStringList left = UsersOwnEnvironment(started).toStringList();
        left.sort();
        EXPECT_EQ(left, c.left) << (c.launcherSet ? c.launcherSet : "(not set)");
    }
}

} // namespace
} // namespace quorlane
