// The listening side of the loopback peers that tests run on a thread of
// their own: a TCP socket on 127.0.0.1 with an ephemeral port, and a wake
// channel whose read end wakes the serving thread's poll when the owner stops
// it. Sockets are held as qintptr, a descriptor on Linux and a SOCKET on
// Windows; tests/support/TestSockets.h turns them into the system's own.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class LoopbackListener {
  public:
    // Throws std::runtime_error naming `owner` when it cannot listen.
    LoopbackListener(const char* owner, int backlog);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    qintptr Fd() const { return listener_; }
    quint16 Port() const { return port_; }
    // Readable once Wake() has been called.
    qintptr WakeFd() const { return wakeRead_; }
    void Wake();

  private:
    qintptr listener_ = -1;
    qintptr wakeRead_ = -1;
    qintptr wakeWrite_ = -1;
    quint16 port_ = 0;
};

// Sends all of bytes on a connected socket; false when the peer went away
// before they were all sent.
bool SendAll(qintptr fd, const QByteArray& bytes);

// A port on 127.0.0.1 that refuses connections: bound but never listening,
// so no other process can take it while it lives.
class RefusingPort {
  public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    quint16 Port() const { return port_; }
    // "127.0.0.1:<port>"
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    // "http://127.0.0.1:<port>" + path
    QString Url(const QString& path) const { return QStringLiteral("http://") + Host() + path; }

  private:
    qintptr fd_ = -1;
    quint16 port_ = 0;
};
