// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>

#include <functional>

class QTimer;

namespace quorlane {

// Who listens on 127.0.0.1:port (or on every address at that port).
enum class PortListener { Nobody, ThisProcess, Another };

// The inodes of the listening TCP sockets on 127.0.0.1:port or 0.0.0.0:port
// in a table as the kernel lists them (/proc/net/tcp).
QSet<quint64> ListeningSockets(const QByteArray &table, quint16 port);

// Who listens on the port now, as the kernel knows it (Linux).
PortListener ListenerOf(quint16 port);

// The port is checked to be free at the start, but the engine takes it only
// as it starts: two runs started at once can both find it free, and the
// engine of the later one then serves nothing and says nothing. The watch
// looks at who listens on the port until the engine does (`lost` is never
// called then), or another program does first: `lost` is called once, in
// the event loop.
class DebuggingPortWatch : public QObject {
public:
    DebuggingPortWatch(quint16 port, std::function<void()> lost, QObject *parent = nullptr);

private:
    void Look();

    const quint16 port_;
    const std::function<void()> lost_;
    QTimer *timer_;
};

} // namespace quorlane
