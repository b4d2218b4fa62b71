#include "platform/http/Socket.h"

#include <QByteArray>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <memory>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/http/IdException.h"

namespace {

// The texts the operator knows for the failures a client meets; any other
// error keeps the system's own text.
QString SocketErrorText(int error) {
    switch (error) {
        case ECONNREFUSED:
            return QStringLiteral("Connection refused.");
        case ETIMEDOUT:
            return QStringLiteral("Connection timed out.");
        case ECONNRESET:
            return QStringLiteral("Connection reset by peer.");
        case ENETUNREACH:
            return QStringLiteral("Network is unreachable.");
        case EHOSTUNREACH:
            return QStringLiteral("No route to host.");
        default:
            return QString::fromLocal8Bit(std::strerror(error)) + u'.';
    }
}

[[noreturn]] void ThrowSocketError(int error, TIdFailureKind kind = TIdFailureKind::Other) {
    throw EIdSocketError(error, SocketErrorText(error), kind);
}

// A send or receive on an open connection failed: a reset, or a close before
// our write, means the peer dropped the connection under us.
[[noreturn]] void ThrowTransferError(int error) {
    const bool dropped = error == ECONNRESET || error == EPIPE || error == ECONNABORTED;
    ThrowSocketError(error, dropped ? TIdFailureKind::ConnectionDropped : TIdFailureKind::Other);
}

// connect() cut short by a signal goes on in the background: wait for it to
// finish and collect its outcome.
int FinishInterruptedConnect(int fd) {
    pollfd p{fd, POLLOUT, 0};
    while (::poll(&p, 1, -1) < 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return errno;
    }
    return error;
}

}  // namespace

TSocket::~TSocket() {
    Close();
}

void TSocket::Connect(const QString& host, quint16 port) {
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int resolved =
        ::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found);
    if (resolved != 0) {
        if (resolved == EAI_SYSTEM && errno != 0) {
            ThrowSocketError(errno);
        }
        throw EIdSocketError(resolved, QStringLiteral("Host not found."), TIdFailureKind::Other);
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    int lastError = EHOSTUNREACH;
    for (const addrinfo* a = addresses.get(); a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        auto closeUnlessConnected = qScopeGuard([fd] { ::close(fd); });
        int error = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINTR) {
            error = FinishInterruptedConnect(fd);
        }
        if (error != 0) {
            lastError = error;
            continue;
        }
        // A request goes out in one write anyway; this keeps a late body or
        // a short request from waiting on a delayed acknowledgement.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        closeUnlessConnected.dismiss();
        fd_ = fd;
        return;
    }
    ThrowSocketError(lastError);
}

void TSocket::Send(const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.constData() + sent,
                                 static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowTransferError(errno);
        }
        sent += n;
    }
}

qsizetype TSocket::Receive(char* buffer, qsizetype size) {
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, static_cast<size_t>(size), 0);
        if (n >= 0) {
            return n;
        }
        if (errno != EINTR) {
            ThrowTransferError(errno);
        }
    }
}

bool TSocket::IsIdleAndOpen() const {
    if (fd_ < 0) {
        return false;
    }
    pollfd p{fd_, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
    }
    if (ready == 0) {
        return true;
    }
    // Readable while idle: either the peer closed or reset it, or it sent
    // bytes nobody asked for, which would be read as the next reply.
    return false;
}

void TSocket::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}
