/*
 * Opens loopback sockets for test peers and keeps them as integer handles. Each constructor works
 * on local native sockets and fills the handle members only after every step has succeeded,
 * because a constructor that throws never runs its own destructor.
 */
#include "tests/support/LoopbackListener.h"

#include <stdexcept>
#include <string>

#include "tests/support/TestSockets.h"

using test_sockets::Handle;
using test_sockets::kNone;
using test_sockets::Native;
using test_sockets::NativeOf;

LoopbackListener::LoopbackListener(const char* owner, int backlog) {
    const Native listener = test_sockets::OpenTcp();
    Native wakeRead = kNone;
    Native wakeWrite = kNone;
    // The wake channel comes last, so a failure in an earlier step leaves no wake sockets to
    // close.
    if (listener == kNone || !test_sockets::BindLoopback(listener, port_) ||
        ::listen(listener, backlog) != 0 || !test_sockets::OpenWakeChannel(wakeRead, wakeWrite)) {
        if (listener != kNone) {
            test_sockets::Close(listener);
        }
        throw std::runtime_error(std::string(owner) + ": cannot listen on 127.0.0.1");
    }
    listener_ = Handle(listener);
    wakeRead_ = Handle(wakeRead);
    wakeWrite_ = Handle(wakeWrite);
}

LoopbackListener::~LoopbackListener() {
    test_sockets::Close(NativeOf(listener_));
    test_sockets::Close(NativeOf(wakeRead_));
    test_sockets::Close(NativeOf(wakeWrite_));
}

void LoopbackListener::Wake() {
    test_sockets::Wake(NativeOf(wakeWrite_));
}

RefusingPort::RefusingPort() {
    const Native s = test_sockets::OpenTcp();
    if (s == kNone || !test_sockets::BindLoopback(s, port_)) {
        if (s != kNone) {
            test_sockets::Close(s);
        }
        throw std::runtime_error("refusing port: cannot bind on 127.0.0.1");
    }
    fd_ = Handle(s);
}

RefusingPort::~RefusingPort() {
    test_sockets::Close(NativeOf(fd_));
}

// One send may take only part of the bytes: of 10, perhaps 6, then the loop resumes at offset 6.
// Empty input returns true without sending.
bool SendAll(qintptr fd, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const qsizetype n =
            test_sockets::Send(NativeOf(fd), bytes.constData() + sent, bytes.size() - sent);
        // Zero counts as failure too, as the loop would otherwise make no progress.
        if (n <= 0) {
            return false;
        }
        sent += n;
    }
    return true;
}
