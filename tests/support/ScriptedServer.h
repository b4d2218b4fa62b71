// A scripted HTTP peer on 127.0.0.1 for wire tests: it records the raw bytes
// of every request and answers each with the raw bytes a test queued, sent in
// one write. It runs on its own thread, since the clients under test block
// the thread that calls them.
#pragma once

#include "tests/support/LoopbackListener.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class ScriptedServer {
  public:
    // What becomes of the connection after the reply.
    enum class Then {
        Close,     // orderly close
        KeepOpen,  // wait for the next request on the same connection
        Reset,     // abortive close: the peer sees a reset
    };

    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    quint16 Port() const { return listener_.Port(); }
    // "127.0.0.1:<port>"
    QString Host() const;
    // "http://127.0.0.1:<port>" + path
    QString Url(const QString& path) const;

    // Answers the next request with these bytes. Requests with nothing queued
    // get no reply: the connection is closed.
    void Enqueue(QByteArray reply, Then then = Then::Close);
    // Answers the next request with nothing at all, then closes or resets.
    void EnqueueNoReply(Then then = Then::Close);

    // The raw requests (head and body) in arrival order.
    QList<QByteArray> Requests() const;
    QByteArray Request(int index) const;
    int RequestCount() const;
    // Connections accepted so far.
    int ConnectionCount() const;
    // Connections this server has closed or dropped so far: a client's reuse
    // of an idle connection that the server has closed is tested only once
    // the close has happened.
    int ClosedConnectionCount() const;

    // What the server has seen so far.
    struct Tally {
        int requests = 0;
        int connections = 0;
        int closedConnections = 0;
    };
    // Waits until ready(tally) holds, for at most the wait bound; false when
    // the bound ran out first. The one wait of the server: the test's thread
    // sleeps on the server's own notifications, never on a fixed delay.
    bool WaitUntil(const std::function<bool(const Tally&)>& ready) const;
    bool WaitForRequests(int count) const {
        return WaitUntil([count](const Tally& t) { return t.requests >= count; });
    }
    bool WaitForClosedConnections(int count) const {
        return WaitUntil([count](const Tally& t) { return t.closedConnections >= count; });
    }
    // The bound of every wait: 5 seconds unless a test sets another.
    void SetWaitBound(std::chrono::milliseconds bound);

    // A complete reply: status line, the given header lines, Content-Length
    // (unless withLength is false) and the body.
    static QByteArray Response(int status, const QByteArray& reason, const QByteArray& body,
                               const QList<QByteArray>& headers = {}, bool withLength = true);

  private:
    struct Action {
        QByteArray reply;
        bool sendReply = true;
        Then then = Then::Close;
    };
    struct Connection {
        qintptr fd = -1;
        QByteArray buffer;
    };

    void Serve();
    // Handles every complete request in the connection's buffer; false when
    // the connection was closed.
    bool HandleRequests(Connection& connection);
    void CountClosed();
    void CountAccepted();
    Tally TallyLocked() const;

    LoopbackListener listener_;
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<Action> actions_;
    QList<QByteArray> requests_;
    int connections_ = 0;
    int closedConnections_ = 0;
    std::chrono::milliseconds waitBound_{5000};
};

// A reply with a JSON body. Its Content-Type names no charset, as many
// services send it, unless charset is given.
inline QByteArray JsonReply(const QByteArray& body, int status = 200,
                            const QByteArray& reason = "OK", const QByteArray& charset = {}) {
    QByteArray contentType = "Content-Type: application/json";
    if (!charset.isEmpty()) {
        contentType += "; charset=" + charset;
    }
    return ScriptedServer::Response(status, reason, body, {contentType});
}
