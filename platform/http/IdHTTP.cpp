#include "platform/http/IdHTTP.h"

#include <QScopeGuard>
#include <QUrl>

#include "platform/http/IdException.h"
#include "platform/http/ReplyText.h"
#include "platform/http/Socket.h"
#include "platform/text/UrlEncoding.h"

// Where a request goes and what its request line carries.
struct TIdHTTPAddress {
    QString host;        // for the resolver: no brackets around an IPv6 address
    QString hostHeader;  // as written, with ":port" unless the port is 80
    quint16 port = 80;
    QString target;  // path and query, exactly as the caller built them
    QUrl cookieUrl;  // for cookie matching only
};

// A reply as the exchange hands it to the connection decision.
struct TIdHTTP::TReply {
    THTTPReplyHead head;
    QByteArray body;
    // The peer neither closed the connection while we read nor sent bytes
    // beyond the reply, which would be read as the next one.
    bool readCleanly = false;
};

namespace {

bool IsControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// A control character in anything we send would end a line early and let
// the rest pose as headers of its own: such a request is refused unsent.
void RefuseControlCharacters(const QString& text, const QString& what) {
    for (QChar c : text) {
        if (IsControl(c)) {
            throw EIdException(
                QStringLiteral("The %1 holds the control character U+%2 and was not sent.")
                    .arg(what,
                         QStringLiteral("%1").arg(c.unicode(), 4, 16, QChar(u'0')).toUpper()));
        }
    }
}

const QString kScheme = QStringLiteral("http://");

// Backslashes count as slashes up to the query or fragment.
QString WithForwardSlashes(const QString& url) {
    QString address = url;
    qsizetype pathEnd = address.size();
    for (QChar stop : {u'?', u'#'}) {
        const qsizetype at = address.indexOf(stop);
        if (at >= 0 && at < pathEnd) {
            pathEnd = at;
        }
    }
    for (qsizetype i = 0; i < pathEnd; ++i) {
        if (address[i] == u'\\') {
            address[i] = u'/';
        }
    }
    return address;
}

// Where the host and port of an http address end: at the first "/", "?" or
// "#" after the scheme. Any other scheme is refused.
qsizetype AuthorityEnd(const QString& address, const QString& url) {
    if (!address.startsWith(kScheme, Qt::CaseInsensitive)) {
        throw EIdException(QStringLiteral("Unsupported protocol in address \"%1\".").arg(url));
    }
    qsizetype end = kScheme.size();
    while (end < address.size() && address[end] != u'/' && address[end] != u'?' &&
           address[end] != u'#') {
        ++end;
    }
    return end;
}

// A fragment is never sent: the first "#" in the query ends the address,
// and so does the first "#" after the host when there is no "?" at all.
// A "#" before the "?" is sent as it stands, with all that follows.
void CutFragment(QString& address, qsizetype authorityEnd) {
    const qsizetype query = address.indexOf(u'?', authorityEnd);
    const qsizetype fragment = address.indexOf(u'#', query >= 0 ? query : authorityEnd);
    if (fragment >= 0) {
        address.truncate(fragment);
    }
}

// Host, Host header and port from the authority ("user@host:port"); no
// credentials are sent.
void ReadAuthority(QString authority, const QString& url, TIdHTTPAddress& result) {
    authority = authority.mid(authority.lastIndexOf(u'@') + 1);
    QString portText;
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0) {
            throw EIdException(QStringLiteral("Invalid host in address \"%1\".").arg(url));
        }
        result.host = authority.mid(1, close - 1);
        result.hostHeader = authority.left(close + 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != u':') {
                throw EIdException(QStringLiteral("Invalid host in address \"%1\".").arg(url));
            }
            portText = authority.mid(close + 2);
        }
    } else {
        const qsizetype colon = authority.lastIndexOf(u':');
        result.host = colon < 0 ? authority : authority.left(colon);
        result.hostHeader = result.host;
        portText = colon < 0 ? QString() : authority.mid(colon + 1);
    }
    if (result.host.isEmpty()) {
        throw EIdException(QStringLiteral("No host in address \"%1\".").arg(url));
    }
    if (!portText.isEmpty()) {
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        if (!ok || port == 0 || port > 65535 || !portText.front().isDigit()) {
            throw EIdException(QStringLiteral("Invalid port in address \"%1\".").arg(url));
        }
        result.port = static_cast<quint16>(port);
    }
    if (result.port != 80) {
        result.hostHeader += u':' + QString::number(result.port);
    }
}

// Where a request goes, in steps: slashes made forward, the host part found,
// the fragment cut, the host and port read, and the rest taken as the target.
TIdHTTPAddress ParseAddress(const QString& url) {
    QString address = WithForwardSlashes(url);
    const qsizetype authorityEnd = AuthorityEnd(address, url);
    CutFragment(address, authorityEnd);
    RefuseControlCharacters(address, QStringLiteral("request address"));

    TIdHTTPAddress result;
    ReadAuthority(address.mid(kScheme.size(), authorityEnd - kScheme.size()), url, result);
    result.target = address.mid(authorityEnd);
    if (!result.target.startsWith(u'/')) {
        result.target.prepend(u'/');
    }
    result.cookieUrl = QUrl(kScheme + result.hostHeader + result.target, QUrl::TolerantMode);
    return result;
}

// Request line and headers go out as 7-bit ASCII: anything above that is "?".
QByteArray Ascii(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            bytes += static_cast<char>(c.unicode());
            continue;
        }
        bytes += '?';
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;  // one character, one "?"
        }
    }
    return bytes;
}

void AddHeader(QByteArray& head, const char* name, const QString& value) {
    if (value.isEmpty()) {
        return;
    }
    RefuseControlCharacters(value, QStringLiteral("request header %1").arg(QLatin1String(name)));
    head += name;
    head += ": ";
    head += Ascii(value);
    head += "\r\n";
}

QString FormBody(const QStringList& fields) {
    QStringList encoded;
    encoded.reserve(fields.size());
    for (const QString& field : fields) {
        encoded.append(FormEncodeEntry(field));
    }
    return encoded.join(u'&');
}

// Whether the connection may carry the next request after this reply. An
// HTTP/1.0 request keeps it only when the server agrees to keep it alive,
// HTTP/1.1 unless the server says it closes; one the reply was not read
// cleanly from never stays.
bool ConnectionStays(const THTTPReplyHead& head, bool http10, bool readCleanly) {
    const QByteArray connection = head.headers.Value("Connection").trimmed();
    const bool serverKeeps = http10 ? connection.compare("keep-alive", Qt::CaseInsensitive) == 0
                                    : connection.compare("close", Qt::CaseInsensitive) != 0;
    return serverKeeps && readCleanly;
}

}  // namespace

TIdHTTP::TIdHTTP() : socket_(std::make_unique<TSocket>()) {}

TIdHTTP::~TIdHTTP() = default;

bool TIdHTTP::Connected() const {
    return socket_->IsOpen();
}

void TIdHTTP::Disconnect() {
    socket_->Close();
}

QString TIdHTTP::Get(const QString& url) {
    return DoRequest("GET", url, nullptr, false);
}

QString TIdHTTP::Post(const QString& url, const QStringList& fields) {
    if (Request.ContentType.isEmpty()) {
        Request.ContentType = QStringLiteral("application/x-www-form-urlencoded");
    }
    Request.Connection = QStringLiteral("keep-alive");
    const QByteArray body = FormBody(fields).toLatin1();
    return DoRequest("POST", url, &body, true);
}

QString TIdHTTP::Put(const QString& url, const QByteArray& body) {
    return DoRequest("PUT", url, &body, false);
}

QString TIdHTTP::Delete(const QString& url) {
    return DoRequest("DELETE", url, nullptr, false);
}

QString TIdHTTP::DoRequest(const QByteArray& method, const QString& url, const QByteArray* body,
                           bool http10) {
    response_ = TIdHTTPResponse();
    const TIdHTTPAddress address = ParseAddress(url);
    const QByteArray request = BuildRequest(method, address, body, http10);
    // POST always goes on a connection of its own.
    const TReply reply = Exchange(request, address, !http10);
    if (!ConnectionStays(reply.head, http10, reply.readCleanly)) {
        socket_->Close();
    }

    const QString text = DecodeReplyText(reply.head.headers.Value("Content-Type"), reply.body);
    if (reply.head.statusCode < 200 || reply.head.statusCode > 299) {
        throw EIdHTTPProtocolException(response_.ResponseText, reply.head.statusCode, text);
    }
    return text;
}

QByteArray TIdHTTP::BuildRequest(const QByteArray& method, const TIdHTTPAddress& address,
                                 const QByteArray* body, bool http10) const {
    // No store yet: no server has set a cookie.
    const QString cookieHeader = cookies_ ? cookies_->HeaderFor(address.cookieUrl) : QString();

    // The whole request is built first and sent in one write: a head and a
    // body in separate writes would wait on a delayed acknowledgement.
    QByteArray request =
        method + ' ' + Ascii(address.target) + ' ' + (http10 ? "HTTP/1.0" : "HTTP/1.1") + "\r\n";
    AddHeader(request, "Connection", Request.Connection);
    AddHeader(request, "Content-Type", Request.ContentType);
    if (body) {
        AddHeader(request, "Content-Length", QString::number(body->size()));
    }
    AddHeader(request, "Host", address.hostHeader);
    AddHeader(request, "Accept", Request.Accept);
    AddHeader(request, "Accept-Encoding", Request.AcceptEncoding);
    AddHeader(request, "User-Agent", Request.UserAgent);
    AddHeader(request, "Cookie", cookieHeader);
    request += "\r\n";
    if (body) {
        request += *body;
    }
    return request;
}

TIdHTTP::TReply TIdHTTP::Exchange(const QByteArray& request, const TIdHTTPAddress& address,
                                  bool mayReuse) {
    if (mayReuse && IsKeptOpenTo(address)) {
        THTTPReplyReader reader(*socket_, Limits.Reply);
        try {
            return SendAndRead(request, address, reader);
        } catch (const EIdException& failure) {
            // A server may close an idle connection just as a request goes
            // out on it, after the idle check: it then drops the request
            // unanswered, and the request goes once more on a new
            // connection, so a keep-alive timeout never fails a call. Once
            // any byte of a reply has come, the server has taken the request
            // up, and it is never sent again.
            if (failure.Kind() != TIdFailureKind::ConnectionDropped || reader.ReceivedAny()) {
                throw;
            }
        }
    }
    socket_->Connect(address.host, address.port);
    connectedHost_ = address.host;
    connectedPort_ = address.port;
    THTTPReplyReader reader(*socket_, Limits.Reply);
    return SendAndRead(request, address, reader);
}

TIdHTTP::TReply TIdHTTP::SendAndRead(const QByteArray& request, const TIdHTTPAddress& address,
                                     THTTPReplyReader& reader) {
    // Whatever is left unread on a connection whose exchange failed is not
    // to be trusted.
    auto closeOnFailure = qScopeGuard([this] { socket_->Close(); });
    socket_->Send(request);
    TReply reply;
    reply.head = reader.ReadHead();
    response_.ResponseCode = reply.head.statusCode;
    response_.ResponseText = QString::fromLatin1(reply.head.statusLine);
    response_.RawHeaders = reply.head.headers;
    // Cookies count from every reply, error statuses included, and even when
    // its body then fails to arrive.
    for (const QByteArray& setCookie : reply.head.headers.Values("Set-Cookie")) {
        if (!cookies_) {
            cookies_ = OpenCookieStore(CookieModule);
        }
        cookies_->Store(setCookie, address.cookieUrl, Limits.Cookies);
    }
    reply.body = reader.ReadBody(reply.head);
    response_.RawHeaders = reply.head.headers;
    reply.readCleanly = !reader.PeerClosed() && !reader.HasUnreadBytes();
    closeOnFailure.dismiss();
    return reply;
}

// Any request but a POST reuses the open connection to its server, unless
// the server dropped it, or sent something unasked, while it sat idle.
bool TIdHTTP::IsKeptOpenTo(const TIdHTTPAddress& address) const {
    return socket_->IsOpen() && connectedPort_ == address.port &&
           connectedHost_.compare(address.host, Qt::CaseInsensitive) == 0 &&
           socket_->IsIdleAndOpen();
}
