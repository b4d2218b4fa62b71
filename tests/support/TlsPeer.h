// A TLS listener on 127.0.0.1 with a freshly made self-signed certificate,
// for the client's certificate checks: no client that checks certificates
// against the system's store accepts it. It runs the handshake of every
// connection on its own thread and then closes it.
//
// Not every build has one (TlsPeerMissing): a test that needs it starts with
// SMSJOBS_NEED_TLS_PEER(), which skips it there with the reason.
#pragma once

#include <gtest/gtest.h>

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
    QString Url(const QString& path) const {
        return QStringLiteral("https://127.0.0.1:%1").arg(Port()) + path;
    }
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

// Why this build has no TLS peer, or nullptr when it has one.
const char* TlsPeerMissing();

// Skips the current test where the build has no TLS peer.
#define SMSJOBS_NEED_TLS_PEER()                       \
    do {                                              \
        if (const char* missing = TlsPeerMissing()) { \
            GTEST_SKIP() << missing;                  \
        }                                             \
    } while (false)
