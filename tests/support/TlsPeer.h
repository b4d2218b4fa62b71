// A TLS listener on 127.0.0.1 with a freshly made self-signed certificate,
// for the client's certificate checks: no client that checks certificates
// against the system's store accepts it. It runs the handshake of every
// connection on its own thread and then closes it.
#pragma once

#include "tests/support/LoopbackListener.h"

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class TlsPeer {
  public:
    TlsPeer();
    ~TlsPeer();
    TlsPeer(const TlsPeer&) = delete;
    TlsPeer& operator=(const TlsPeer&) = delete;

    quint16 Port() const { return listener_.Port(); }
    // "https://127.0.0.1:<port>" + path
    QString Url(const QString& path) const;
    // Connections whose handshake was attempted.
    int HandshakeCount() const { return handshakes_.load(); }

  private:
    struct Context;
    void Serve();

    std::unique_ptr<Context> context_;
    LoopbackListener listener_;
    std::atomic<int> handshakes_{0};
    std::thread thread_;
};
