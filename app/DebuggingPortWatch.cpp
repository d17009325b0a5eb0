// SPDX-License-Identifier: GPL-3.0-or-later
#include "DebuggingPortWatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace quorlane {
namespace {

// Cheap enough to read often: a few lines per socket of the machine.
constexpr int kLookEveryMs = 100;

} // namespace

QSet<quint64> ListeningSockets(const QByteArray &table, quint16 port)
{
    constexpr char kListen[] = "0A";
    const QByteArray portHex = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    // Addresses are in the kernel's byte order: 127.0.0.1 reads 0100007F.
    const QSet<QByteArray> addresses = {"0100007F:" + portHex, "00000000:" + portHex};
    QSet<quint64> found;
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
        if (fields.size() < 10 || fields[3] != kListen || !addresses.contains(fields[1]))
            continue;
        bool number = false;
        const quint64 inode = fields[9].toULongLong(&number);
        if (number)
            found.insert(inode);
    }
    return found;
}

PortListener ListenerOf(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return PortListener::Nobody;
    const QSet<quint64> sockets = ListeningSockets(table.readAll(), port);
    if (sockets.isEmpty())
        return PortListener::Nobody;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &name : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFileInfo(descriptors.filePath(name)).symLinkTarget();
        for (const quint64 inode : sockets) {
            if (target.endsWith(QStringLiteral("socket:[%1]").arg(inode)))
                return PortListener::ThisProcess;
        }
    }
    return PortListener::Another;
}

DebuggingPortWatch::DebuggingPortWatch(quint16 port, std::function<void()> lost, QObject *parent)
    : QObject(parent)
    , port_(port)
    , lost_(std::move(lost))
    , timer_(new QTimer(this))
{
    connect(timer_, &QTimer::timeout, this, &DebuggingPortWatch::Look);
    timer_->start(kLookEveryMs);
}

void DebuggingPortWatch::Look()
{
    switch (ListenerOf(port_)) {
    case PortListener::Nobody:
        return; // the engine has not started yet
    case PortListener::ThisProcess:
        timer_->stop();
        return;
    case PortListener::Another:
        timer_->stop();
        lost_();
        return;
    }
}

} // namespace quorlane
