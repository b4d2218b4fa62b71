#include "platform/http/Socket.h"

#include <QByteArray>
#include <QScopeGuard>

#include <algorithm>
#include <memory>

#include "platform/core/SystemError.h"
#include "platform/http/IdException.h"

// The two socket interfaces differ in names and in how an error is read;
// these few lines are all of it. A call is never cut short by a signal on
// Windows, so EINTR there names a code that never comes.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

namespace {

using Native = SOCKET;
using Length = int;
constexpr Native kNoSocket = INVALID_SOCKET;
constexpr int kNoSignal = 0;
enum : int {
    kInterrupted = WSAEINTR,
    kRefused = WSAECONNREFUSED,
    kTimedOut = WSAETIMEDOUT,
    kReset = WSAECONNRESET,
    kAborted = WSAECONNABORTED,
    kBrokenPipe = WSAESHUTDOWN,
    kNetUnreachable = WSAENETUNREACH,
    kHostUnreachable = WSAEHOSTUNREACH,
};

int LastError() {
    return WSAGetLastError();
}

// Winsock wants to be started once per process before its first call; it
// stays up until the process ends.
void StartSockets() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

Native OpenSocket(const addrinfo* a) {
    return WSASocketW(a->ai_family, a->ai_socktype, a->ai_protocol, nullptr, 0,
                      WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

void CloseSocket(Native s) {
    closesocket(s);
}

int Poll(pollfd* p, int timeout) {
    return WSAPoll(p, 1, timeout);
}

// getaddrinfo's own failures are Winsock codes too.
int ResolverSystemError(int) {
    return 0;
}

}  // namespace
#else
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

using Native = int;
using Length = socklen_t;
constexpr Native kNoSocket = -1;
constexpr int kNoSignal = MSG_NOSIGNAL;
enum : int {
    kInterrupted = EINTR,
    kRefused = ECONNREFUSED,
    kTimedOut = ETIMEDOUT,
    kReset = ECONNRESET,
    kAborted = ECONNABORTED,
    kBrokenPipe = EPIPE,
    kNetUnreachable = ENETUNREACH,
    kHostUnreachable = EHOSTUNREACH,
};

int LastError() {
    return errno;
}

void StartSockets() {}

Native OpenSocket(const addrinfo* a) {
    return ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
}

void CloseSocket(Native s) {
    ::close(s);
}

int Poll(pollfd* p, int timeout) {
    return ::poll(p, 1, timeout);
}

// The system error behind a resolver failure, or 0 when the resolver's own
// code says it all.
int ResolverSystemError(int resolved) {
    return resolved == EAI_SYSTEM ? errno : 0;
}

}  // namespace
#endif

namespace {

// The texts the operator knows for the failures a client meets; any other
// error keeps the system's own text.
QString SocketErrorText(int error) {
    switch (error) {
        case kRefused:
            return QStringLiteral("Connection refused.");
        case kTimedOut:
            return QStringLiteral("Connection timed out.");
        case kReset:
            return QStringLiteral("Connection reset by peer.");
        case kNetUnreachable:
            return QStringLiteral("Network is unreachable.");
        case kHostUnreachable:
            return QStringLiteral("No route to host.");
        default:
            return SystemErrorText(error) + u'.';
    }
}

[[noreturn]] void ThrowSocketError(int error, TIdFailureKind kind = TIdFailureKind::Other) {
    throw EIdSocketError(error, SocketErrorText(error), kind);
}

// A send or receive on an open connection failed: a reset, or a close before
// our write, means the peer dropped the connection under us.
[[noreturn]] void ThrowTransferError(int error) {
    const bool dropped = error == kReset || error == kBrokenPipe || error == kAborted;
    ThrowSocketError(error, dropped ? TIdFailureKind::ConnectionDropped : TIdFailureKind::Other);
}

// connect() cut short by a signal goes on in the background: wait for it to
// finish and collect its outcome.
int FinishInterruptedConnect(Native fd) {
    pollfd p{fd, POLLOUT, 0};
    while (Poll(&p, -1) < 0) {
        if (LastError() != kInterrupted) {
            return LastError();
        }
    }
    int error = 0;
    Length length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
        return LastError();
    }
    return error;
}

Native NativeOf(qintptr fd) {
    return static_cast<Native>(fd);
}

}  // namespace

TSocket::~TSocket() {
    Close();
}

void TSocket::Connect(const QString& host, quint16 port) {
    Close();
    StartSockets();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int resolved =
        ::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found);
    if (resolved != 0) {
        if (const int system = ResolverSystemError(resolved); system != 0) {
            ThrowSocketError(system);
        }
        throw EIdSocketError(resolved, QStringLiteral("Host not found."), TIdFailureKind::Other);
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    int lastError = kHostUnreachable;
    for (const addrinfo* a = addresses.get(); a; a = a->ai_next) {
        const Native fd = OpenSocket(a);
        if (fd == kNoSocket) {
            lastError = LastError();
            continue;
        }
        auto closeUnlessConnected = qScopeGuard([fd] { CloseSocket(fd); });
        int error =
            ::connect(fd, a->ai_addr, static_cast<Length>(a->ai_addrlen)) == 0 ? 0 : LastError();
        if (error == kInterrupted) {
            error = FinishInterruptedConnect(fd);
        }
        if (error != 0) {
            lastError = error;
            continue;
        }
        // A request goes out in one write anyway; this keeps a late body or
        // a short request from waiting on a delayed acknowledgement.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
        closeUnlessConnected.dismiss();
        fd_ = static_cast<qintptr>(fd);
        return;
    }
    ThrowSocketError(lastError);
}

void TSocket::Send(const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // One call sends at most what an int counts, Winsock's limit.
        const int chunk = static_cast<int>(std::min<qsizetype>(bytes.size() - sent, 1 << 30));
        const auto n = ::send(NativeOf(fd_), bytes.constData() + sent, chunk, kNoSignal);
        if (n < 0) {
            if (LastError() == kInterrupted) {
                continue;
            }
            ThrowTransferError(LastError());
        }
        sent += n;
    }
}

qsizetype TSocket::Receive(char* buffer, qsizetype size) {
    for (;;) {
        const int chunk = static_cast<int>(std::min<qsizetype>(size, 1 << 30));
        const auto n = ::recv(NativeOf(fd_), buffer, chunk, 0);
        if (n >= 0) {
            return n;
        }
        if (LastError() != kInterrupted) {
            ThrowTransferError(LastError());
        }
    }
}

bool TSocket::IsIdleAndOpen() const {
    if (fd_ < 0) {
        return false;
    }
    pollfd p{NativeOf(fd_), POLLIN, 0};
    int ready;
    while ((ready = Poll(&p, 0)) < 0 && LastError() == kInterrupted) {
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
        CloseSocket(NativeOf(fd_));
        fd_ = -1;
    }
}
