// One blocking TCP connection. Every call into the operating system's socket
// interface lives in Socket.cpp, so a port to another system touches that
// file only. Failures leave as EIdSocketError with the system's error code;
// a send or receive that fails because the peer closed or reset the
// connection says so in its kind.
#pragma once

#include <QString>

#include "platform/http/ByteSource.h"

class TSocket : public TByteSource {
  public:
    TSocket() = default;
    ~TSocket() override;
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;

    // Resolves host (a name or an address, IPv6 without brackets) and
    // connects to the first address that accepts. No time limit of our own.
    void Connect(const QString& host, quint16 port);
    // All the bytes, in as few writes as the system allows.
    void Send(const QByteArray& bytes);
    qsizetype Receive(char* buffer, qsizetype size) override;
    // For a connection that sits idle between requests: true while the peer
    // has neither closed nor reset it nor sent anything unasked.
    bool IsIdleAndOpen() const;
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

  private:
    // The system's socket (a SOCKET on Windows, a descriptor elsewhere), or
    // -1; owned: closed by Close and on destruction.
    qintptr fd_ = -1;
};
