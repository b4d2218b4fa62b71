#include "platform/rest/HTTPTransport.h"

#include "platform/core/BodyBuffer.h"
#include "platform/core/SystemError.h"
#include "platform/rest/CurlLibrary.h"
#include "platform/rest/RESTException.h"
#include "platform/text/ReplyHead.h"
#include "platform/text/WhiteSpace.h"

#include <QScopeGuard>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { Curl().global_init(CURL_GLOBAL_DEFAULT); });
}

// Frees what libcurl made with the library's own function for it, one of
// TCurlLibrary's entry points.
template <auto Free>
struct TCurlFree {
    template <typename T>
    void operator()(T* made) const {
        (Curl().*Free)(made);
    }
};
using Slist = std::unique_ptr<curl_slist, TCurlFree<&TCurlLibrary::slist_free_all>>;
using EasyHandle = std::unique_ptr<CURL, TCurlFree<&TCurlLibrary::easy_cleanup>>;
using UrlHandle = std::unique_ptr<CURLU, TCurlFree<&TCurlLibrary::url_cleanup>>;
using CurlString = std::unique_ptr<char, TCurlFree<&TCurlLibrary::free>>;

// The C library's text for an errno code of our own choosing (ENOMEM,
// EINVAL, EMSGSIZE, EPROTO): the same code on every system. A code the
// system reported goes through SystemErrorText instead.
QString ErrnoText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

[[noreturn]] void FailOpening(int errnoCode) {
    throw ERESTException(
        QStringLiteral("Error opening request: (%1) %2").arg(errnoCode).arg(ErrnoText(errnoCode)));
}

[[noreturn]] void FailConnecting(const QString& address) {
    throw ERESTException(
        QStringLiteral("Error connecting to server: %1").arg(HostOfAddress(address)));
}

// What the operator sees when no usable reply came: nothing at all, or a
// reply head that never ended.
QString NoReplyText() {
    return QStringLiteral("Execution of request terminated with unknown error");
}

QString ReadFailureText(long code, const QString& text) {
    return QStringLiteral("Error reading data: (%1) %2").arg(code).arg(text);
}

QString ReadFailureText(int errnoCode) {
    return ReadFailureText(errnoCode, ErrnoText(errnoCode));
}

// Adds a line to the end of a list; on failure the list stays as it was.
void AppendLine(Slist& list, const char* line) {
    curl_slist* grown = Curl().slist_append(list.get(), line);
    if (!grown) {
        FailOpening(ENOMEM);
    }
    (void)list.release();
    list.reset(grown);
}

// Redirects lead to http and https only; a server that sends the window
// elsewhere (a file on this machine, ftp) is told by name.
[[noreturn]] void FailScheme(const QByteArray& scheme) {
    throw ERESTException(
        QStringLiteral("Redirect to an unsupported scheme: %1").arg(QString::fromLatin1(scheme)));
}

bool IsWebScheme(const QByteArray& scheme) {
    const QByteArray name = scheme.toLower();
    return name == "http" || name == "https";
}

// The scheme a Location starts with, "name:" by the URL grammar; empty when
// it has none (a relative reference).
QByteArray LeadingScheme(const QByteArray& location) {
    const qsizetype colon = location.indexOf(':');
    if (colon <= 0 || !std::isalpha(static_cast<unsigned char>(location[0]))) {
        return QByteArray();
    }
    for (qsizetype i = 1; i < colon; ++i) {
        const char c = location[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return QByteArray();
        }
    }
    return location.left(colon);
}

bool IsRedirectStatus(int status) {
    return status >= 300 && status <= 308;
}

bool IsCountedRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 304 || status == 307;
}

CurlString UrlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (Curl().url_get(url, part, &text, 0) != CURLUE_OK) {
        return nullptr;
    }
    return CurlString(text);
}

// Parses an absolute address the way the stack will; false when it cannot
// be used (malformed, or a scheme other than http and https).
bool IsUsableAddress(const QByteArray& address) {
    UrlHandle url(Curl().url());
    if (!url) {
        FailOpening(ENOMEM);
    }
    if (Curl().url_set(url.get(), CURLUPART_URL, address.constData(), CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK) {
        return false;
    }
    const CurlString scheme = UrlPart(url.get(), CURLUPART_SCHEME);
    return scheme && IsWebScheme(QByteArray(scheme.get()));
}

// Where a redirect reply sends the next request: its Location resolved
// against the current address, or, without one, the current path's folder.
QByteArray RedirectTarget(const QByteArray& current, const QByteArray& location) {
    UrlHandle url(Curl().url());
    if (!url) {
        FailOpening(ENOMEM);
    }
    if (Curl().url_set(url.get(), CURLUPART_URL, current.constData(), CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK) {
        FailConnecting(QString::fromUtf8(current));
    }
    if (!location.isEmpty()) {
        if (Curl().url_set(url.get(), CURLUPART_URL, location.constData(),
                           CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE) !=
            CURLUE_OK) {
            // "javascript:..." and "mailto:..." have no host to parse.
            const QByteArray scheme = LeadingScheme(location);
            if (!scheme.isEmpty() && !IsWebScheme(scheme)) {
                FailScheme(scheme);
            }
            FailConnecting(location.contains("://") ? QString::fromLatin1(location)
                                                    : QString::fromUtf8(current));
        }
        const CurlString scheme = UrlPart(url.get(), CURLUPART_SCHEME);
        if (scheme && !IsWebScheme(QByteArray(scheme.get()))) {
            FailScheme(QByteArray(scheme.get()));
        }
    } else {
        const CurlString path = UrlPart(url.get(), CURLUPART_PATH);
        QByteArray folder = path ? QByteArray(path.get()) : QByteArray("/");
        folder.truncate(folder.lastIndexOf('/') + 1);
        if (folder.isEmpty()) {
            folder = "/";
        }
        Curl().url_set(url.get(), CURLUPART_PATH, folder.constData(), 0);
        Curl().url_set(url.get(), CURLUPART_QUERY, nullptr, 0);
        Curl().url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
    }
    const CurlString target = UrlPart(url.get(), CURLUPART_URL);
    if (!target) {
        FailConnecting(QString::fromUtf8(current));
    }
    return QByteArray(target.get());
}

}  // namespace

// The reply of one exchange as it arrives. The callbacks run inside curl's C
// frames, so nothing may throw out of them; a callback that refuses data
// says why in a flag and returns 0, which ends the transfer.
struct THTTPTransport::TArrivingReply {
    explicit TArrivingReply(const THTTPLimits& limits) : limits(limits) {}

    const THTTPLimits& limits;
    THTTPReply reply;
    // Grows with what arrives, never by what a header announces.
    TBodyBuffer body;
    int statusCode = 0;
    // Counted over the interim heads, the final head and its trailers.
    qsizetype headerBytes = 0;
    qsizetype headerLines = 0;
    int interimReplies = 0;
    // The head of a final (not 1xx) reply has ended with its blank line.
    bool headEnded = false;
    bool interimHead = false;
    bool outOfMemory = false;
    bool bodyTooLarge = false;
    bool headTooLarge = false;

    static size_t OnBody(char* data, size_t size, size_t count, void* user) noexcept {
        auto* self = static_cast<TArrivingReply*>(user);
        const size_t total = size * count;
        // Refused before it is stored: memory stays at the limit.
        if (total > static_cast<size_t>(self->limits.Reply.MaxBodyBytes - self->body.Size())) {
            self->bodyTooLarge = true;
            return 0;
        }
        try {
            self->body.Append(data, static_cast<qsizetype>(total));
        } catch (const std::bad_alloc&) {
            self->outOfMemory = true;
            return 0;
        }
        return total;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) noexcept {
        auto* self = static_cast<TArrivingReply*>(user);
        const size_t total = size * count;
        if (total > static_cast<size_t>(self->limits.Reply.MaxHeaderBytes - self->headerBytes)) {
            self->headTooLarge = true;
            return 0;
        }
        self->headerBytes += static_cast<qsizetype>(total);
        try {
            self->HeaderLine(data, static_cast<qsizetype>(total));
        } catch (const std::bad_alloc&) {
            self->outOfMemory = true;
            return 0;
        }
        return self->bodyTooLarge || self->headTooLarge ? 0 : total;
    }

    // Whether the final head declares a body longer than the limit, which
    // is then refused before any of it is read. Content-Length frames the
    // body only where a body may follow and no transfer coding overrides it.
    bool DeclaresTooLargeBody() const {
        if (statusCode == 204 || statusCode == 304 || reply.Headers.Contains("Transfer-Encoding")) {
            return false;
        }
        const std::optional<qint64> length = ContentLength(reply.Headers);
        return length && *length > limits.Reply.MaxBodyBytes;
    }

    // One line as libcurl hands it over, its line end included.
    void HeaderLine(const char* data, qsizetype received) {
        const QByteArrayView line = ReceivedLineText(QByteArrayView(data, received));
        if (!line.isEmpty() && ++headerLines > limits.Reply.MaxHeaderLines) {
            headTooLarge = true;
            return;
        }
        if (line.isEmpty()) {
            // The blank line ends a head; only a final reply's head counts as
            // a reply, and trailers after it change nothing.
            if (!headEnded && !interimHead) {
                headEnded = true;
                bodyTooLarge = DeclaresTooLargeBody();
            }
            return;
        }
        // Every status line starts a new header block: interim replies and a
        // proxy's CONNECT answer come before the reply that counts.
        if (line.startsWith("HTTP/")) {
            reply.Headers.Clear();
            reply.StatusText.clear();
            headEnded = false;
            statusCode = StatusCodeOf(line);
            interimHead = statusCode >= 100 && statusCode <= 199;
            if (interimHead && ++interimReplies > limits.Reply.MaxInterimReplies) {
                headTooLarge = true;
                return;
            }
            const qsizetype codeStart = line.indexOf(' ');
            if (codeStart >= 0) {
                const qsizetype reasonStart = line.indexOf(' ', codeStart + 1);
                // Bytes beyond ASCII carry no charset: each becomes the
                // character of its code.
                if (reasonStart >= 0) {
                    reply.StatusText =
                        QString::fromLatin1(WithoutBlanks(line.sliced(reasonStart + 1)));
                }
            }
            return;
        }
        AppendHeaderLine(reply.Headers, line);
    }
};

struct THTTPTransport::Handle {
    // The lists the handle points at, declared first so that they go last.
    Slist headers;
    Slist resolve;
    EasyHandle easy;
};

THTTPTransport::THTTPTransport() = default;
THTTPTransport::~THTTPTransport() = default;

void THTTPTransport::SetResolveList(const QStringList& entries) {
    resolveList_ = entries;
}

void THTTPTransport::EnsureHandle() {
    if (handle_) {
        return;
    }
    GlobalInit();
    auto handle = std::make_unique<Handle>();
    handle->easy.reset(Curl().easy_init());
    if (!handle->easy) {
        FailOpening(ENOMEM);
    }
    CURL* h = handle->easy.get();
    bool ok = true;
    const auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    // An empty file name switches on the cookie engine without reading or
    // writing any file: the cookies live as long as this handle.
    set(Curl().easy_setopt(h, CURLOPT_COOKIEFILE, ""));
    set(Curl().easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
    set(Curl().easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
    set(Curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
    set(Curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(Curl().easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    set(Curl().easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
    set(Curl().easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
    set(Curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, &TArrivingReply::OnBody));
    set(Curl().easy_setopt(h, CURLOPT_HEADERFUNCTION, &TArrivingReply::OnHeader));
    if (!ok) {
        FailOpening(EINVAL);
    }
    handle_ = std::move(handle);
}

void THTTPTransport::ApplyOptions(const THTTPGetOptions& options) {
    CURL* h = handle_->easy.get();
    Slist headers;
    for (const QByteArray& line : options.Headers) {
        AppendLine(headers, line.constData());
    }
    // An empty value removes the header curl would add on its own when it
    // talks to a proxy.
    AppendLine(headers, "Proxy-Connection:");

    Slist resolve;
    for (const QString& entry : resolveList_) {
        AppendLine(resolve, entry.toUtf8().constData());
    }

    bool ok = true;
    const auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(Curl().easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()));
    set(Curl().easy_setopt(h, CURLOPT_RESOLVE, resolve.get()));
    set(Curl().easy_setopt(h, CURLOPT_USERAGENT,
                           options.UserAgent.isEmpty() ? nullptr : options.UserAgent.constData()));
    set(Curl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                           static_cast<long>(limits_.ConnectTimeoutMs)));
    set(Curl().easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT,
                           static_cast<long>(limits_.LowSpeedBytesPerSecond)));
    set(Curl().easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                           static_cast<long>(limits_.StallTimeoutSeconds)));
    set(Curl().easy_setopt(h, CURLOPT_HTTPGET, 1L));
    if (!ok) {
        FailOpening(EINVAL);
    }
    handle_->headers = std::move(headers);
    handle_->resolve = std::move(resolve);
}

THTTPReply THTTPTransport::Get(const QString& url, const THTTPGetOptions& options) {
    EnsureHandle();
    ApplyOptions(options);
    QByteArray address = url.toUtf8();
    int counted = 0;
    int followed = 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limits_.TotalTimeoutMs);
    for (;;) {
        THTTPReply reply = PerformOnce(address, deadline);
        if (!options.FollowRedirects || !IsRedirectStatus(reply.StatusCode)) {
            return reply;
        }
        if (IsCountedRedirect(reply.StatusCode) && ++counted > kCountedRedirectLimit) {
            throw ERESTException(QStringLiteral("Maximum number of redirections (%1) exceeded")
                                     .arg(kCountedRedirectLimit));
        }
        if (++followed > kRedirectBound) {
            throw ERESTException(
                QStringLiteral("Maximum number of redirections (%1) exceeded").arg(kRedirectBound));
        }
        address = RedirectTarget(address, reply.Headers.Value("Location"));
    }
}

THTTPReply THTTPTransport::PerformOnce(const QByteArray& url,
                                       std::chrono::steady_clock::time_point deadline) {
    StartHop(url, deadline);
    std::optional<TArrivingReply> arriving;
    // The handle must not point at a reply of this frame once it ends.
    CURL* h = handle_->easy.get();
    const auto detach = qScopeGuard([h] {
        Curl().easy_setopt(h, CURLOPT_FRESH_CONNECT, 0L);
        Curl().easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
        Curl().easy_setopt(h, CURLOPT_HEADERDATA, nullptr);
    });
    const int code = Exchange(arriving);
    return FinishedReply(*arriving, code, url);
}

void THTTPTransport::StartHop(const QByteArray& url,
                              std::chrono::steady_clock::time_point deadline) {
    CURL* h = handle_->easy.get();
    if (Curl().easy_setopt(h, CURLOPT_URL, url.constData()) != CURLE_OK) {
        FailOpening(EINVAL);
    }
    if (!IsUsableAddress(url)) {
        FailConnecting(QString::fromUtf8(url));
    }
    // The request's time is shared by all its hops; a hop is never given 0,
    // which would mean no limit at all.
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (remaining.count() <= 0) {
        throw ERESTException(NoReplyText());
    }
    Curl().easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
}

int THTTPTransport::Exchange(std::optional<TArrivingReply>& arriving) {
    CURL* h = handle_->easy.get();
    // A kept-alive connection that the server closed while it sat idle can
    // fail the next request before any byte of a reply has come, and libcurl
    // does not always send it again by itself (a failed send is not). The
    // GET is safe to repeat: it goes out once more, on a new connection.
    CURLcode code = CURLE_OK;
    for (int tries = 0; tries < 2; ++tries) {
        arriving.emplace(limits_);
        Curl().easy_setopt(h, CURLOPT_WRITEDATA, &*arriving);
        Curl().easy_setopt(h, CURLOPT_HEADERDATA, &*arriving);
        Curl().easy_setopt(h, CURLOPT_FRESH_CONNECT, tries > 0 ? 1L : 0L);
        code = Curl().easy_perform(h);
        long newConnections = 0;
        Curl().easy_getinfo(h, CURLINFO_NUM_CONNECTS, &newConnections);
        const bool staleConnection =
            newConnections == 0 && arriving->headerBytes == 0 &&
            (code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING);
        if (!staleConnection) {
            break;
        }
    }
    return code;
}

THTTPReply THTTPTransport::FinishedReply(TArrivingReply& arriving, int curlCode,
                                         const QByteArray& url) {
    CURL* h = handle_->easy.get();
    const auto code = static_cast<CURLcode>(curlCode);
    if (arriving.bodyTooLarge) {
        throw ERESTException(
            QStringLiteral("Reply too large: more than %1 bytes").arg(limits_.Reply.MaxBodyBytes));
    }
    // libcurl refuses a header line over its own bound, as if memory had run
    // out up to 8.5 and with a code of its own since 8.6; once the request
    // has gone out, that is the reply's fault.
    long requestBytes = 0;
    Curl().easy_getinfo(h, CURLINFO_REQUEST_SIZE, &requestBytes);
    bool curlRefusedTheHead = code == CURLE_OUT_OF_MEMORY;
#if LIBCURL_VERSION_NUM >= 0x080600
    curlRefusedTheHead = curlRefusedTheHead || code == CURLE_TOO_LARGE;
#endif
    if (arriving.headTooLarge || (curlRefusedTheHead && !arriving.headEnded && requestBytes > 0)) {
        throw ERESTException(ReadFailureText(EMSGSIZE));
    }
    if (arriving.outOfMemory) {
        throw ERESTException(ReadFailureText(ENOMEM));
    }
    // A close or a reset before the head ended leaves no reply, not an empty
    // one.
    if (!arriving.headEnded &&
        (code == CURLE_OK || code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR)) {
        throw ERESTException(NoReplyText());
    }
    // The server ended the body before its announced length: what came is
    // taken as the whole body.
    if (code != CURLE_OK && code != CURLE_PARTIAL_FILE) {
        long osErrno = 0;
        Curl().easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno);
        throw ERESTException(
            TransferFailureText(code, osErrno, HostOfAddress(QString::fromUtf8(url))));
    }
    long status = 0;
    Curl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    arriving.reply.StatusCode = static_cast<int>(status);
    arriving.reply.Url = QString::fromUtf8(url);
    arriving.reply.Body = arriving.body.Take();
    return std::move(arriving.reply);
}

QString TransferFailureText(int curlCode, long osErrno, const QString& host) {
    switch (curlCode) {
        case CURLE_RECV_ERROR:
            // A broken chunked coding fails the read without a system error.
            return osErrno != 0 ? ReadFailureText(osErrno, SystemErrorText(osErrno))
                                : ReadFailureText(EPROTO);
        case CURLE_PEER_FAILED_VERIFICATION:
            return QStringLiteral("Server Certificate not accepted");
        case CURLE_URL_MALFORMAT:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return QStringLiteral("Error connecting to server: %1").arg(host);
        case CURLE_FAILED_INIT:
        case CURLE_OUT_OF_MEMORY:
            return QStringLiteral("Error opening request: (%1) %2")
                .arg(ENOMEM)
                .arg(ErrnoText(ENOMEM));
        case CURLE_BAD_FUNCTION_ARGUMENT:
        case CURLE_UNKNOWN_OPTION:
        case CURLE_NOT_BUILT_IN:
            return QStringLiteral("Error opening request: (%1) %2")
                .arg(EINVAL)
                .arg(ErrnoText(EINVAL));
        default:
            // No reply arrived: not resolved, refused, timed out, closed
            // before the status line, no valid status line, TLS handshake.
            return NoReplyText();
    }
}

QString HostOfAddress(const QString& address) {
    QStringView rest(address);
    const qsizetype schemeEnd = rest.indexOf(QLatin1String("://"));
    if (schemeEnd >= 0) {
        rest = rest.mid(schemeEnd + 3);
    }
    qsizetype end = rest.size();
    for (const QChar stop : {u'/', u'?', u'#'}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < end) {
            end = at;
        }
    }
    rest = rest.left(end);
    const qsizetype at = rest.lastIndexOf(u'@');
    if (at >= 0) {
        rest = rest.mid(at + 1);
    }
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        return (close >= 0 ? rest.left(close + 1) : rest).toString();
    }
    const qsizetype colon = rest.indexOf(u':');
    return (colon >= 0 ? rest.left(colon) : rest).toString();
}
