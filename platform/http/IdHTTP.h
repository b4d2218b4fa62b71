// The request helper's HTTP client: blocking HTTP/1.1 over one TCP
// connection, with the bytes on the wire fixed down to the header order.
// No time limit of its own: a call waits for the whole reply.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "platform/http/CookieStore.h"
#include "platform/http/HTTPReplyReader.h"

class TSocket;
struct TIdHTTPAddress;

// Request header values. They stay set on the client from one call to the
// next; an empty value is not sent.
struct TIdHTTPRequest {
    QString Connection;
    QString ContentType;
    QString Accept =
        QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    QString AcceptEncoding = QStringLiteral("identity");
    QString UserAgent;
};

struct TIdHTTPResponse {
    int ResponseCode = -1;
    QString ResponseText;    // the status line as received
    THeaderList RawHeaders;  // chunked trailers included
};

// Every bound on what a server may send: a reply past one fails with
// EIdReplyTooLarge and its connection is closed; cookies past one are
// dropped, oldest first.
struct TIdHTTPLimits {
    THTTPReplyLimits Reply;
    TCookieLimits Cookies;
};

class TIdHTTP {
  public:
    TIdHTTP();
    ~TIdHTTP();
    TIdHTTP(const TIdHTTP&) = delete;
    TIdHTTP& operator=(const TIdHTTP&) = delete;

    TIdHTTPRequest Request;
    TIdHTTPLimits Limits;
    // The cookie store's module, opened when a server first sets a cookie.
    QByteArray CookieModule = kCookieModule;

    // Each returns the reply body as text and fails on every status outside
    // 200 to 299 (EIdHTTPProtocolException), redirects included.
    QString Get(const QString& url);
    // The form of the "name=value" entries, each form-encoded, joined by
    // "&". Sent as HTTP/1.0 on a fresh connection, asking to keep it alive.
    QString Post(const QString& url, const QStringList& fields);
    QString Put(const QString& url, const QByteArray& body);
    QString Delete(const QString& url);

    // The status code of the last reply; -1 before one or when its status
    // line carries no number.
    int ResponseCode() const { return response_.ResponseCode; }
    const TIdHTTPResponse& Response() const { return response_; }

    bool Connected() const;
    void Disconnect();

  private:
    struct TReply;

    // A request in three steps: its bytes are built, then exchanged for a
    // reply, then the reply decides whether the connection stays open.
    QString DoRequest(const QByteArray& method, const QString& url, const QByteArray* body,
                      bool http10);
    QByteArray BuildRequest(const QByteArray& method, const TIdHTTPAddress& address,
                            const QByteArray* body, bool http10) const;
    TReply Exchange(const QByteArray& request, const TIdHTTPAddress& address, bool mayReuse);
    TReply SendAndRead(const QByteArray& request, const TIdHTTPAddress& address,
                       THTTPReplyReader& reader);
    bool IsKeptOpenTo(const TIdHTTPAddress& address) const;

    std::unique_ptr<TSocket> socket_;
    QString connectedHost_;
    quint16 connectedPort_ = 0;
    std::unique_ptr<TCookieStore> cookies_;
    TIdHTTPResponse response_;
};
