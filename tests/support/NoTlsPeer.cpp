// The Windows build has no TLS peer. Its tests run under Wine, whose
// Schannel accepts an untrusted certificate even with verification on, so
// whether the client refuses one cannot be judged there; and OpenSSL, which
// makes the peer's certificate and runs its side of the handshake, is not
// among the Windows libraries. The tests that need the peer skip before they
// make one.
#include "tests/support/TlsPeer.h"

#include <stdexcept>
#include <string>

struct TlsPeer::Context {};

const char* TlsPeerMissing() {
    return "Wine's Schannel accepts an untrusted certificate with verification on: refusal "
           "cannot be judged under Wine";
}

TlsPeer::TlsPeer() : listener_("TLS peer", 1) {
    throw std::runtime_error(std::string("no TLS peer in this build: ") + TlsPeerMissing());
}

TlsPeer::~TlsPeer() = default;
