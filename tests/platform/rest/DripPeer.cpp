#include "tests/platform/rest/DripPeer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

DripPeer::DripPeer(std::vector<Reply> replies)
    : listener_("drip peer", 4), replies_(std::move(replies)) {
    thread_ = std::thread([this] { Serve(); });
}

DripPeer::~DripPeer() {
    listener_.Wake();
    thread_.join();
}

QString DripPeer::Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(listener_.Port()) + path;
}

bool DripPeer::WaitReadable(int fd) {
    pollfd fds[2] = {{listener_.WakeFd(), POLLIN, 0}, {fd, POLLIN, 0}};
    return ::poll(fds, 2, -1) > 0 && !fds[0].revents && fds[1].revents;
}

bool DripPeer::Pause(int ms) {
    pollfd wake{listener_.WakeFd(), POLLIN, 0};
    return ::poll(&wake, 1, ms) == 0;
}

void DripPeer::Serve() {
    for (const Reply& reply : replies_) {
        if (!WaitReadable(listener_.Fd())) {
            return;
        }
        const int fd = ::accept4(listener_.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        Drip(fd, reply);
        ::close(fd);
    }
}

void DripPeer::Drip(int fd, const Reply& reply) {
    QByteArray request;
    while (!request.contains("\r\n\r\n")) {
        char chunk[4096];
        if (!WaitReadable(fd)) {
            return;
        }
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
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
