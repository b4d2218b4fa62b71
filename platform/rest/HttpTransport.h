// The HTTP stack under the REST client: one libcurl easy handle, blocking,
// HTTP/1.1, with our own redirect loop, an in-memory cookie engine, the
// environment's proxy settings and TLS checks always on.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct THttpHeader {
    QString Name;
    QString Value;
};

// The reply that ended one exchange (after the redirects it followed).
struct THttpReply {
    QString Url;  // the address that gave this reply
    int StatusCode = 0;
    QString StatusText;
    QList<THttpHeader> Headers;  // in arrival order, names as sent
    QByteArray Body;

    // The first header of that name, compared without regard to case; empty
    // when there is none.
    QString HeaderValue(QStringView name) const;
    bool HasHeader(QStringView name) const;
};

struct THttpGetOptions {
    QByteArray UserAgent;
    // Whole header lines ("Accept: ..."), sent after the stack's own.
    QList<QByteArray> Headers;
    bool FollowRedirects = true;
};

class THttpTransport {
  public:
    // The user-interface thread waits on every transfer, so none may hang:
    // connecting gives up after this long...
    static constexpr int kDefaultConnectTimeoutMs = 10'000;
    // ...and a transfer that moves no byte for this many seconds is dropped.
    static constexpr int kDefaultStallTimeoutSeconds = 30;
    // 301, 302, 303, 304 and 307 count toward this limit in one request.
    static constexpr int kCountedRedirectLimit = 5;
    // 300, 305, 306 and 308 are followed without counting; this bounds the
    // whole series, counted or not, so that no chain is followed without end.
    static constexpr int kRedirectBound = 20;

    THttpTransport();
    ~THttpTransport();
    THttpTransport(const THttpTransport&) = delete;
    THttpTransport& operator=(const THttpTransport&) = delete;

    // One GET, redirects followed when asked. Every reply status is returned
    // as it is; only a transfer that ends without a reply throws, as
    // ERESTException with the stack's message.
    THttpReply Get(const QString& url, const THttpGetOptions& options);

    int ConnectTimeoutMs() const { return connectTimeoutMs_; }
    void SetConnectTimeoutMs(int ms) { connectTimeoutMs_ = ms; }
    int StallTimeoutSeconds() const { return stallTimeoutSeconds_; }
    void SetStallTimeoutSeconds(int seconds) { stallTimeoutSeconds_ = seconds; }

    // Pins host names to addresses ("name:port:address" entries), so that
    // tests can give a loopback server a second name without any DNS.
    void SetResolveList(const QStringList& entries);

  private:
    struct Handle;
    struct Exchange;

    void EnsureHandle();
    void ApplyOptions(const THttpGetOptions& options);
    THttpReply PerformOnce(const QByteArray& url);

    std::unique_ptr<Handle> handle_;
    int connectTimeoutMs_ = kDefaultConnectTimeoutMs;
    int stallTimeoutSeconds_ = kDefaultStallTimeoutSeconds;
    QStringList resolveList_;
};

// The message of a transfer that ended with libcurl's code curlCode (not 0,
// not an early end of the body), given the system's error number and the
// host that was asked.
QString TransferFailureText(int curlCode, long osErrno, const QString& host);

// The host name of an address written as text, for messages about an
// address the stack could not use: no scheme, user or port.
QString HostOfAddress(const QString& address);
