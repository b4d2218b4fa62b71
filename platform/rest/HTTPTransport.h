// The HTTP stack under the REST client: one libcurl easy handle, blocking,
// HTTP/1.1, with our own redirect loop, an in-memory cookie engine, the
// environment's proxy settings and TLS checks always on.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

#include "platform/text/HeaderList.h"
#include "platform/text/ReplyHead.h"

// The reply that ended one exchange (after the redirects it followed).
struct THTTPReply {
    QString Url;  // the address that gave this reply
    int StatusCode = 0;
    QString StatusText;
    // In arrival order, names as sent, blanks and tabs around names and
    // values trimmed.
    THeaderList Headers;
    QByteArray Body;
};

// The bounds of one request, so that no server can hold the window, or
// grow its memory, for as long as it likes. Every one is a setting, so that
// tests can reach them with small replies.
struct THTTPLimits {
    // Connecting gives up after this long.
    int ConnectTimeoutMs = 10'000;
    // A transfer that moves fewer than LowSpeedBytesPerSecond, averaged over
    // StallTimeoutSeconds, is dropped: a stalled server and a slow drip alike.
    int StallTimeoutSeconds = 30;
    int LowSpeedBytesPerSecond = 1024;
    // One request, with every redirect it follows, ends after this long
    // however fast the bytes come.
    int TotalTimeoutMs = 10 * 60 * 1000;
    // What a reply may hold. The text decoder and the JSON reader both
    // carry a body of the limit; a large real reply is far less. The header
    // bytes stay below libcurl's own bound on a head, so that this one is
    // met first.
    THTTPReplyLimits Reply{.MaxHeaderBytes = 128 * 1024};
};

struct THTTPGetOptions {
    QByteArray UserAgent;
    // Whole header lines ("Accept: ..."), sent after the stack's own.
    QList<QByteArray> Headers;
    bool FollowRedirects = true;
};

class THTTPTransport {
  public:
    // 301, 302, 303, 304 and 307 count toward this limit in one request.
    static constexpr int kCountedRedirectLimit = 5;
    // 300, 305, 306 and 308 are followed without counting; this bounds the
    // whole series, counted or not, so that no chain is followed without end.
    static constexpr int kRedirectBound = 20;

    THTTPTransport();
    ~THTTPTransport();
    THTTPTransport(const THTTPTransport&) = delete;
    THTTPTransport& operator=(const THTTPTransport&) = delete;

    // One GET, redirects followed when asked. Every reply status is returned
    // as it is; only a transfer that ends without a whole reply head, or
    // passes a limit, throws, as ERESTException with the stack's message.
    THTTPReply Get(const QString& url, const THTTPGetOptions& options);

    // The user-interface thread waits on every transfer, so none may hang.
    const THTTPLimits& Limits() const { return limits_; }
    void SetLimits(const THTTPLimits& limits) { limits_ = limits; }

    // Pins host names to addresses ("name:port:address" entries), so that
    // tests can give a loopback server a second name without any DNS.
    void SetResolveList(const QStringList& entries);

  private:
    struct Handle;
    struct TArrivingReply;

    void EnsureHandle();
    void ApplyOptions(const THTTPGetOptions& options);
    // One hop of a request in three steps: the handle is pointed at the
    // address with the time left, the request is exchanged for a reply
    // (holding the one resend), and what arrived becomes a reply or a
    // failure.
    THTTPReply PerformOnce(const QByteArray& url, std::chrono::steady_clock::time_point deadline);
    void StartHop(const QByteArray& url, std::chrono::steady_clock::time_point deadline);
    // Returns libcurl's code of the last try.
    int Exchange(std::optional<TArrivingReply>& arriving);
    THTTPReply FinishedReply(TArrivingReply& arriving, int curlCode, const QByteArray& url);

    std::unique_ptr<Handle> handle_;
    THTTPLimits limits_;
    QStringList resolveList_;
};

// The message of a transfer that ended with libcurl's code curlCode (not 0,
// not an early end of the body), given the system's error number and the
// host that was asked.
QString TransferFailureText(int curlCode, long osErrno, const QString& host);

// The host name of an address written as text, for messages about an
// address the stack could not use: no scheme, user or port.
QString HostOfAddress(const QString& address);
