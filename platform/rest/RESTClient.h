// The REST client: the service address, the headers every request of it
// sends, and the HTTP connection with its cookies, which live as long as the
// client does.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "platform/rest/HTTPTransport.h"

class TRESTClient : public QObject {
    Q_OBJECT

  public:
    explicit TRESTClient(QObject* parent = nullptr);
    ~TRESTClient() override;

    // The product token sent as User-Agent unless another is set.
    static QString DefaultUserAgent();

    // The address requests go to; trailing "/" characters are not sent, and
    // an address without a scheme is taken as plain HTTP.
    const QString& BaseURL() const { return baseURL_; }
    void SetBaseURL(const QString& url) { baseURL_ = url; }

    const QString& Accept() const { return accept_; }
    void SetAccept(const QString& accept) { accept_ = accept; }
    const QString& AcceptCharset() const { return acceptCharset_; }
    void SetAcceptCharset(const QString& acceptCharset) { acceptCharset_ = acceptCharset; }
    const QString& UserAgent() const { return userAgent_; }
    void SetUserAgent(const QString& userAgent) { userAgent_ = userAgent; }

    bool HandleRedirects() const { return handleRedirects_; }
    void SetHandleRedirects(bool on) { handleRedirects_ = on; }

    // The character set of a reply whose Content-Type names none.
    const QString& FallbackCharsetEncoding() const { return fallbackCharsetEncoding_; }
    void SetFallbackCharsetEncoding(const QString& name) { fallbackCharsetEncoding_ = name; }

    // The bounds of every request of this client: time, body and headers.
    const THTTPLimits& Limits() const { return transport_->Limits(); }
    void SetLimits(const THTTPLimits& limits) { transport_->SetLimits(limits); }

    // Host names pinned to addresses ("name:port:address"), for tests.
    void SetResolveList(const QStringList& entries) { transport_->SetResolveList(entries); }

    THTTPTransport& Transport() { return *transport_; }

  private:
    QString baseURL_;
    QString accept_;
    QString acceptCharset_;
    QString userAgent_;
    bool handleRedirects_ = true;
    QString fallbackCharsetEncoding_ = QStringLiteral("UTF-8");
    std::unique_ptr<THTTPTransport> transport_;
};
