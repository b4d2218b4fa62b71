/*
 * Gives the test servers and probes one small set of IPv4 TCP calls over Winsock and POSIX
 * sockets. The calls that differ are written once per platform under the same names, and the
 * shared ones follow after the #endif. OpenTcp() is the usual entry: on Windows it also starts
 * Winsock, so it must run before the other calls there. Failures come back as return values for
 * the caller to check, and sockets belong to the caller until passed to Close().
 */
#include "tests/support/TestSockets.h"

#include <algorithm>

#ifdef _WIN32
#include <mutex>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace test_sockets {

namespace {

// One call moves at most what an int counts, Winsock's limit.
int Chunk(qsizetype size) {
    // A size of 3 GiB becomes 1073741824 bytes, so a caller with more to move has to call again
    // with the rest.
    return static_cast<int>(std::min<qsizetype>(size, 1 << 30));
}

}  // namespace

#ifdef _WIN32
namespace {

// Winsock wants to be started once per process before its first call; it
// stays up until the process ends.
void StartSockets() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

}  // namespace

Native OpenTcp() {
    StartSockets();
    return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                      WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

// An accepted socket takes the listening socket's properties, its
// inheritance among them.
Native Accept(Native listener) {
    return ::accept(listener, nullptr, nullptr);
}

void Close(Native s) {
    ::closesocket(s);
}

qsizetype Send(Native s, const char* data, qsizetype size) {
    return ::send(s, data, Chunk(size), 0);
}

int Poll(pollfd* fds, std::size_t count, int timeoutMs) {
    return ::WSAPoll(fds, static_cast<ULONG>(count), timeoutMs);
}

void ShutdownSend(Native s) {
    ::shutdown(s, SD_SEND);
}

// A listener on an ephemeral loopback port, one connection to it, and the
// accepted end, checked to be that connection and no stranger's.
bool OpenWakeChannel(Native& readEnd, Native& writeEnd) {
    // Winsock's poll takes sockets only, so a connected pair stands in for the pipe used on the
    // other side. Both ends start as kNone, so that a failure at any step can tell which of them
    // to close.
    readEnd = writeEnd = kNone;
    const Native listener = OpenTcp();
    quint16 port = 0;
    if (listener == kNone || !BindLoopback(listener, port) || ::listen(listener, 1) != 0) {
        if (listener != kNone) {
            Close(listener);
        }
        return false;
    }
    writeEnd = OpenTcp();
    const sockaddr_in address = Loopback(port);
    // One thread can do both halves: the connect completes through the listener's backlog before
    // Accept() is called.
    if (writeEnd != kNone &&
        ::connect(writeEnd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        readEnd = Accept(listener);
    }
    Close(listener);
    sockaddr_in local{};
    sockaddr_in peer{};
    Length localLength = sizeof local;
    Length peerLength = sizeof peer;
    // The accepted end's peer port must equal the connecting end's own port. Both are in network
    // byte order, so they compare without conversion.
    const bool paired =
        readEnd != kNone &&
        ::getsockname(writeEnd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
        ::getpeername(readEnd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
        local.sin_port == peer.sin_port;
    if (!paired) {
        const auto drop = [](Native& end) {
            if (end != kNone) {
                Close(end);
                end = kNone;
            }
        };
        drop(readEnd);
        drop(writeEnd);
        return false;
    }
    // Without this the stack may hold small writes back to merge them, and the wake-up is a single
    // byte.
    SetNoDelay(writeEnd);
    return true;
}

void Wake(Native writeEnd) {
    const char stop = 'x';
    ::send(writeEnd, &stop, 1, 0);
}
#else
Native OpenTcp() {
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

Native Accept(Native listener) {
    // An accepted socket does not take over the listener's close-on-exec flag on Linux, so it is
    // asked for here; a child process holding a copy would keep the connection open after Close().
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

void Close(Native s) {
    ::close(s);
}

qsizetype Send(Native s, const char* data, qsizetype size) {
    // MSG_NOSIGNAL turns a write to a connection the peer has closed into an error return;
    // otherwise SIGPIPE would end the test process.
    return ::send(s, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
}

int Poll(pollfd* fds, std::size_t count, int timeoutMs) {
    return ::poll(fds, count, timeoutMs);
}

void ShutdownSend(Native s) {
    ::shutdown(s, SHUT_WR);
}

bool OpenWakeChannel(Native& readEnd, Native& writeEnd) {
    int fds[2] = {kNone, kNone};
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    readEnd = fds[0];
    writeEnd = fds[1];
    return true;
}

void Wake(Native writeEnd) {
    const char stop = 'x';
    (void)!::write(writeEnd, &stop, 1);
}
#endif

qsizetype Receive(Native s, char* buffer, qsizetype size) {
    return ::recv(s, buffer, Chunk(size), 0);
}

sockaddr_in Loopback(quint16 port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool BindLoopback(Native s, quint16& port) {
    sockaddr_in address = Loopback(0);
    Length length = sizeof address;
    // Binding to port 0 lets the system pick a free port, which getsockname() then reads back. On
    // failure port is left unchanged.
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return false;
    }
    port = ntohs(address.sin_port);
    return true;
}

bool Answers(const char* address, quint16 port) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    if (::inet_pton(AF_INET, address, &peer.sin_addr) != 1) {
        return false;
    }
    const Native s = OpenTcp();
    if (s == kNone) {
        return false;
    }
    const bool connected = ::connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
    Close(s);
    return connected;
}

void SetNoDelay(Native s) {
    const int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
}

void SetAbortiveClose(Native s) {
    // Linger switched on with a time of 0 makes the next Close() drop unsent data and send a reset
    // instead of an orderly end.
    const linger abortive{1, 0};
    ::setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive),
                 sizeof abortive);
}

}  // namespace test_sockets
