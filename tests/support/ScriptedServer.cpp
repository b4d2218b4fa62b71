/*
 * Plays an HTTP peer from a script: one background thread polls a wake handle, the listening
 * socket and the open connections, while the test's thread queues replies and reads the records.
 * Bytes collect per connection until a whole request is there; it is then recorded and paired with
 * the oldest queued action, which decides whether the connection stays open. Queue, records and
 * counters share one mutex, and a condition variable wakes waiting tests. A reply must be queued
 * before its request arrives, or the connection is closed unanswered.
 */
#include "tests/support/ScriptedServer.h"

#include <chrono>
#include <stdexcept>
#include <vector>

#include "tests/support/TestSockets.h"

namespace {

using test_sockets::NativeOf;

// The reset option has to be set before the close, which then sends the reset. The orderly path
// ends the sending side first, so the peer reads the end of the stream after the reply.
void CloseConnection(qintptr fd, ScriptedServer::Then then) {
    if (then == ScriptedServer::Then::Reset) {
        test_sockets::SetAbortiveClose(NativeOf(fd));
    } else {
        test_sockets::ShutdownSend(NativeOf(fd));
    }
    test_sockets::Close(NativeOf(fd));
}

// The length of the first complete request in buffer, or -1 while it is
// incomplete. Requests carry a body only by Content-Length.
qsizetype CompleteRequestLength(const QByteArray& buffer) {
    // For "POST /b HTTP/1.1", "Content-Length: 3" and the body "xyz", headEnd is 35 and the total
    // 35 + 4 + 3 = 42; with 41 bytes buffered the result is still -1.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return -1;
    }
    qsizetype bodyLength = 0;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
            bodyLength = line.mid(colon + 1).trimmed().toLongLong();
        }
    }
    const qsizetype total = headEnd + 4 + bodyLength;
    return buffer.size() >= total ? total : -1;
}

}  // namespace

ScriptedServer::ScriptedServer() : listener_("scripted server", 16) {
    // Started in the body, not in the initializer list: thread_ is declared before the mutex and
    // the queue, which Serve() needs already constructed.
    thread_ = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
    // Serve() may be blocked in a poll without timeout, so it must be woken before the join; the
    // join keeps the members alive until the thread has finished.
    listener_.Wake();
    thread_.join();
}

QString ScriptedServer::Host() const {
    return QStringLiteral("127.0.0.1:%1").arg(listener_.Port());
}

QString ScriptedServer::Url(const QString& path) const {
    return QStringLiteral("http://") + Host() + path;
}

void ScriptedServer::Enqueue(QByteArray reply, Then then) {
    std::lock_guard lock(mutex_);
    actions_.push_back({std::move(reply), true, then});
}

void ScriptedServer::EnqueueNoReply(Then then) {
    std::lock_guard lock(mutex_);
    actions_.push_back({{}, false, then});
}

QList<QByteArray> ScriptedServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

QByteArray ScriptedServer::Request(int index) const {
    std::lock_guard lock(mutex_);
    return index >= 0 && index < requests_.size() ? requests_[index] : QByteArray();
}

int ScriptedServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(requests_.size());
}

int ScriptedServer::ConnectionCount() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

int ScriptedServer::ClosedConnectionCount() const {
    std::lock_guard lock(mutex_);
    return closedConnections_;
}

ScriptedServer::Tally ScriptedServer::TallyLocked() const {
    return {static_cast<int>(requests_.size()), connections_, closedConnections_};
}

bool ScriptedServer::WaitUntil(const std::function<bool(const Tally&)>& ready) const {
    std::unique_lock lock(mutex_);
    // ready runs with mutex_ held, so it must look only at the tally: calling a locking method
    // such as RequestCount() from it would deadlock.
    return changed_.wait_for(lock, waitBound_, [&] { return ready(TallyLocked()); });
}

void ScriptedServer::SetWaitBound(std::chrono::milliseconds bound) {
    std::lock_guard lock(mutex_);
    waitBound_ = bound;
}

void ScriptedServer::CountClosed() {
    {
        // Counting under the mutex keeps a waiter from missing the change between testing its
        // condition and going to sleep.
        std::lock_guard lock(mutex_);
        ++closedConnections_;
    }
    changed_.notify_all();
}

void ScriptedServer::CountAccepted() {
    {
        std::lock_guard lock(mutex_);
        ++connections_;
    }
    changed_.notify_all();
}

QByteArray ScriptedServer::Response(int status, const QByteArray& reason, const QByteArray& body,
                                    const QList<QByteArray>& headers, bool withLength) {
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    for (const QByteArray& header : headers) {
        reply += header + "\r\n";
    }
    if (withLength) {
        reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    reply += "\r\n" + body;
    return reply;
}

bool ScriptedServer::HandleRequests(Connection& connection) {
    for (;;) {
        // One read can bring several requests, hence the loop; an incomplete one stays buffered
        // until more bytes come.
        const qsizetype length = CompleteRequestLength(connection.buffer);
        if (length < 0) {
            return true;
        }
        Action action;
        bool haveAction = false;
        {
            std::lock_guard lock(mutex_);
            // Recorded before the reply goes out, so a client that has its reply finds its request
            // in Requests().
            requests_.push_back(connection.buffer.left(length));
            if (!actions_.empty()) {
                action = std::move(actions_.front());
                actions_.pop_front();
                haveAction = true;
            }
        }
        changed_.notify_all();
        connection.buffer.remove(0, length);
        if (!haveAction) {
            CloseConnection(connection.fd, Then::Close);
            CountClosed();
            return false;
        }
        if (action.sendReply) {
            SendAll(connection.fd, action.reply);
        }
        if (action.then != Then::KeepOpen) {
            CloseConnection(connection.fd, action.then);
            CountClosed();
            return false;
        }
    }
}

void ScriptedServer::Serve() {
    std::vector<Connection> connections;
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({NativeOf(listener_.WakeFd()), POLLIN, 0});
        fds.push_back({NativeOf(listener_.Fd()), POLLIN, 0});
        for (const Connection& c : connections) {
            fds.push_back({NativeOf(c.fd), POLLIN, 0});
        }
        if (test_sockets::Poll(fds.data(), fds.size(), -1) < 0) {
            continue;
        }
        if (fds[0].revents) {
            break;
        }
        std::vector<Connection> still;
        for (size_t i = 0; i < connections.size(); ++i) {
            Connection& c = connections[i];
            if (!fds[i + 2].revents) {
                still.push_back(std::move(c));
                continue;
            }
            char chunk[65536];
            const qsizetype n = test_sockets::Receive(NativeOf(c.fd), chunk, sizeof chunk);
            // 0 is the peer's orderly close and a negative value an error; both drop the
            // connection and count it as closed.
            if (n <= 0) {
                test_sockets::Close(NativeOf(c.fd));
                CountClosed();
                continue;
            }
            c.buffer.append(chunk, n);
            if (HandleRequests(c)) {
                still.push_back(std::move(c));
            }
        }
        connections = std::move(still);
        // Accepting comes last because connection i is matched to poll entry i + 2, after the wake
        // handle and the listener; one added earlier would have no entry in this round.
        if (fds[1].revents & POLLIN) {
            const test_sockets::Native fd = test_sockets::Accept(NativeOf(listener_.Fd()));
            if (fd != test_sockets::kNone) {
                test_sockets::SetNoDelay(fd);
                connections.push_back({test_sockets::Handle(fd), {}});
                CountAccepted();
            }
        }
    }
    for (const Connection& c : connections) {
        test_sockets::Close(NativeOf(c.fd));
    }
}
