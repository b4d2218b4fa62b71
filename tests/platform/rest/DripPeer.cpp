/*
 * The constructor starts a thread that goes through the scripted replies in order, taking one
 * connection for each, reading the request up to its blank line and then sending the head and the
 * timed pieces. Each wait also polls the listener's wake descriptor, so the destructor only has to
 * wake the thread and join it.
 */
#include "tests/platform/rest/DripPeer.h"

#include "tests/support/TestSockets.h"

using test_sockets::NativeOf;

DripPeer::DripPeer(std::vector<Reply> replies)
    : listener_("drip peer", 4), replies_(std::move(replies)) {
    // Started in the body, once listener_ and replies_ are built, because Serve uses both at once.
    thread_ = std::thread([this] { Serve(); });
}

DripPeer::~DripPeer() {
    listener_.Wake();
    thread_.join();
}

QString DripPeer::Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(listener_.Port()) + path;
}

bool DripPeer::WaitReadable(qintptr fd) {
    pollfd fds[2] = {{NativeOf(listener_.WakeFd()), POLLIN, 0}, {NativeOf(fd), POLLIN, 0}};
    // A wake wins even when fd is readable too, so a stop is never put off by more input.
    return test_sockets::Poll(fds, 2, -1) > 0 && !fds[0].revents && fds[1].revents;
}

bool DripPeer::Pause(int ms) {
    pollfd wake{NativeOf(listener_.WakeFd()), POLLIN, 0};
    // Zero means that the whole interval passed without a wake.
    return test_sockets::Poll(&wake, 1, ms) == 0;
}

void DripPeer::Serve() {
    for (const Reply& reply : replies_) {
        if (!WaitReadable(listener_.Fd())) {
            return;
        }
        const test_sockets::Native fd = test_sockets::Accept(NativeOf(listener_.Fd()));
        if (fd == test_sockets::kNone) {
            return;
        }
        Drip(test_sockets::Handle(fd), reply);
        test_sockets::Close(fd);
    }
}

void DripPeer::Drip(qintptr fd, const Reply& reply) {
    QByteArray request;
    while (!request.contains("\r\n\r\n")) {
        char chunk[4096];
        if (!WaitReadable(fd)) {
            return;
        }
        const qsizetype n = test_sockets::Receive(NativeOf(fd), chunk, sizeof chunk);
        if (n <= 0) {
            return;
        }
        request.append(chunk, n);
    }
    if (!SendAll(fd, reply.head)) {
        return;
    }
    // A client that gave up has closed its end: a send soon fails.
    for (int i = 0; i < reply.pieces; ++i) {
        if (!Pause(reply.intervalMs) || !SendAll(fd, reply.piece)) {
            return;
        }
    }
}
