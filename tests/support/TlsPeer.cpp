/*
 * Runs a TLS server on a loopback port that takes one client at a time, attempts the handshake and
 * hangs up without exchanging application data. The constructor prepares the key, certificate and
 * SSL_CTX before it starts the thread, which stays in Serve() until the destructor wakes and joins
 * it.
 */
#include "tests/support/TlsPeer.h"

#include <sys/socket.h>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <stdexcept>

#include "tests/support/TestSockets.h"

// Owns the OpenSSL objects. The free functions accept null, so a constructor that throws halfway
// still releases what it had made.
struct TlsPeer::Context {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    SSL_CTX* ssl = nullptr;

    ~Context() {
        SSL_CTX_free(ssl);
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

namespace {

void MakeSelfSigned(EVP_PKEY*& key, X509*& certificate) {
    key = EVP_EC_gen("P-256");
    certificate = X509_new();
    if (!key || !certificate) {
        throw std::runtime_error("TLS peer: cannot make a key");
    }
    // The field counts from zero: 2 means X.509 v3.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equals subject, which makes it self-issued; signing comes last because the signature
    // covers the fields set above.
    X509_set_issuer_name(certificate, name);
    if (X509_sign(certificate, key, EVP_sha256()) == 0) {
        throw std::runtime_error("TLS peer: cannot sign the certificate");
    }
}

}  // namespace

TlsPeer::TlsPeer() : context_(std::make_unique<Context>()), listener_("TLS peer", 8) {
    MakeSelfSigned(context_->key, context_->certificate);
    context_->ssl = SSL_CTX_new(TLS_server_method());
    if (!context_->ssl || SSL_CTX_use_certificate(context_->ssl, context_->certificate) != 1 ||
        SSL_CTX_use_PrivateKey(context_->ssl, context_->key) != 1) {
        throw std::runtime_error("TLS peer: cannot set up TLS");
    }

    // Started last: a throw with the thread running would destroy a joinable std::thread and
    // terminate the process.
    thread_ = std::thread([this] { Serve(); });
}

TlsPeer::~TlsPeer() {
    // Serve() polls without a timeout, so join() needs this wake to return.
    listener_.Wake();
    thread_.join();
}

const char* TlsPeerMissing() {
    return nullptr;
}

void TlsPeer::Serve() {
    for (;;) {
        pollfd fds[2] = {{test_sockets::NativeOf(listener_.WakeFd()), POLLIN, 0},
                         {test_sockets::NativeOf(listener_.Fd()), POLLIN, 0}};
        if (test_sockets::Poll(fds, 2, -1) < 0) {
            continue;
        }
        // Checked before the listener, so stopping wins over a waiting connection.
        if (fds[0].revents) {
            return;
        }
        const int fd = test_sockets::Accept(test_sockets::NativeOf(listener_.Fd()));
        if (fd == test_sockets::kNone) {
            continue;
        }
        // A client that stops mid-handshake must not hold the thread.
        timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        SSL* ssl = SSL_new(context_->ssl);
        SSL_set_fd(ssl, fd);
        // Counted before the outcome is known, so rejected handshakes count too.
        ++handshakes_;
        if (SSL_accept(ssl) == 1) {
            SSL_shutdown(ssl);
        }
        // SSL_set_fd leaves the descriptor with the caller, so it is closed separately.
        SSL_free(ssl);
        test_sockets::Close(fd);
    }
}
