#include "tests/support/SystemCodes.h"

#include "tests/support/TestSockets.h"

#ifdef _WIN32
const int kRefusedCode = WSAECONNREFUSED;
const int kResetCode = WSAECONNRESET;
const long kMissingLibraryCode = ERROR_MOD_NOT_FOUND;

namespace {
// Wine's ntdll exports its version; Windows' own does not.
bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
}  // namespace
#else
#include <cerrno>

const int kRefusedCode = ECONNREFUSED;
const int kResetCode = ECONNRESET;
// dlopen reports in words only: the product names every failure to open a
// library so.
const long kMissingLibraryCode = ELIBACC;

namespace {
bool UnderWine() {
    return false;
}
}  // namespace
#endif

namespace {

using test_sockets::kNone;
using test_sockets::Native;

// Resets one end of a loopback connection, waits until the other end is
// readable and reads it: true when the read finds the end of the stream
// rather than the reset.
bool ResetReadsAsClose() {
    const Native listener = test_sockets::OpenTcp();
    quint16 port = 0;
    if (listener == kNone || !test_sockets::BindLoopback(listener, port) ||
        ::listen(listener, 1) != 0) {
        if (listener != kNone) {
            test_sockets::Close(listener);
        }
        return false;
    }
    const Native client = test_sockets::OpenTcp();
    const sockaddr_in address = test_sockets::Loopback(port);
    const bool connected =
        client != kNone &&
        ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const Native server = connected ? test_sockets::Accept(listener) : kNone;
    test_sockets::Close(listener);
    bool readAsClose = false;
    if (server != kNone) {
        test_sockets::SetAbortiveClose(server);
        test_sockets::Close(server);
        pollfd readable{client, POLLIN, 0};
        char byte;
        readAsClose = test_sockets::Poll(&readable, 1, 5000) == 1 &&
                      test_sockets::Receive(client, &byte, 1) == 0;
    }
    if (client != kNone) {
        test_sockets::Close(client);
    }
    return readAsClose;
}

}  // namespace

QString RefusedSocketErrorMessage() {
    return QStringLiteral("Socket Error # %1\r\nConnection refused.").arg(kRefusedCode);
}

QString ResetSocketErrorMessage() {
    return QStringLiteral("Socket Error # %1\r\nConnection reset by peer.").arg(kResetCode);
}

const char* ResetsReadAsCloses() {
    if (UnderWine()) {
        return "under Wine a reset can read as an orderly close (Wine 8 one that came before "
               "the read, Wine 10 now and then one that comes while the client waits): the "
               "client cannot tell it from a close";
    }
    static const bool readAsClose = ResetReadsAsClose();
    return readAsClose ? "a reset that comes before the read reads as an orderly close here: the "
                         "client cannot tell it from a close"
                       : nullptr;
}
