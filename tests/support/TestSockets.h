// The socket calls the loopback peers of the tests make, in one form for
// both systems: BSD sockets on Linux, Winsock on Windows. The peers' own
// logic is the same on both; this header and TestSockets.cpp hold every
// difference. Only the peers' .cpp files include it: it brings in the
// system's socket headers, and with them windows.h's macros (DELETE, ERROR,
// ...), which no test body should see.
#pragma once

#include <QtGlobal>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#endif

#include <cstddef>

namespace test_sockets {

#ifdef _WIN32
using Native = SOCKET;
using Length = int;
constexpr Native kNone = INVALID_SOCKET;
#else
using Native = int;
using Length = socklen_t;
constexpr Native kNone = -1;
#endif

// A socket as the peers' headers hold it (qintptr, -1 for none), and back.
inline qintptr Handle(Native s) {
    return static_cast<qintptr>(s);
}
inline Native NativeOf(qintptr handle) {
    return static_cast<Native>(handle);
}

// A new TCP socket over IPv4 that no child process inherits, or kNone. On
// Windows the first one starts Winsock for the rest of the process.
Native OpenTcp();
// The next connection on a listening socket, not inherited either, or kNone.
Native Accept(Native listener);
void Close(Native s);

// 127.0.0.1:port
sockaddr_in Loopback(quint16 port);
// Binds s to an ephemeral port on 127.0.0.1 and tells which; false on failure.
bool BindLoopback(Native s, quint16& port);
// Whether something accepts a connection at address (an IPv4 address such
// as "127.0.0.1") and port.
bool Answers(const char* address, quint16 port);

// Sends or receives at most size bytes; how many went, or -1. A send to a
// peer that has gone fails: it never raises a signal.
qsizetype Send(Native s, const char* data, qsizetype size);
qsizetype Receive(Native s, char* buffer, qsizetype size);
// poll() over count entries; WSAPoll on Windows.
int Poll(pollfd* fds, std::size_t count, int timeoutMs);

void SetNoDelay(Native s);
// The next Close resets the connection instead of ending it in order.
void SetAbortiveClose(Native s);
// No more sends: the peer reads the end of the stream.
void ShutdownSend(Native s);

// A wake channel for a thread that polls: readEnd turns readable, and stays
// so, once Wake(writeEnd) has been called. A pipe on Linux, a connected pair
// of loopback sockets on Windows (WSAPoll takes sockets only); both ends are
// closed with Close. False when it cannot be made.
bool OpenWakeChannel(Native& readEnd, Native& writeEnd);
void Wake(Native writeEnd);

}  // namespace test_sockets
