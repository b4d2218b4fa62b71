// The REST request: a method, parameters and the client and response it
// works with. Execute runs it synchronously on the calling thread.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/rest/RESTClient.h"
#include "platform/rest/RESTResponse.h"

enum class TRESTRequestMethod { rmGET };

// Where a parameter goes. pkGETorPOST: into the query string of a GET.
enum class TRESTRequestParameterKind { pkGETorPOST };

struct TRESTRequestParameter {
    QString Name;
    QString Value;
    TRESTRequestParameterKind Kind = TRESTRequestParameterKind::pkGETorPOST;
};

class TRESTRequestParameterList {
  public:
    TRESTRequestParameter& AddItem(
        const QString& name, const QString& value = QString(),
        TRESTRequestParameterKind kind = TRESTRequestParameterKind::pkGETorPOST);
    // The first parameter of that name, compared without regard to case.
    TRESTRequestParameter* ParameterByName(const QString& name);
    int Count() const { return static_cast<int>(items_.size()); }
    TRESTRequestParameter& operator[](int index) { return items_[index]; }
    const TRESTRequestParameter& operator[](int index) const { return items_[index]; }
    void Clear() { items_.clear(); }

  private:
    QList<TRESTRequestParameter> items_;
};

class TRESTRequest : public QObject {
    Q_OBJECT

  public:
    explicit TRESTRequest(QObject* parent = nullptr);
    ~TRESTRequest() override;

    TRESTClient* Client() const { return client_; }
    void SetClient(TRESTClient* client) { client_ = client; }
    TRESTResponse* Response() const { return response_; }
    void SetResponse(TRESTResponse* response) { response_ = response; }

    TRESTRequestMethod Method() const { return method_; }
    void SetMethod(TRESTRequestMethod method) { method_ = method; }
    TRESTRequestParameterList& Params() { return params_; }
    const TRESTRequestParameterList& Params() const { return params_; }

    // Empty: the client's text is sent.
    const QString& Accept() const { return accept_; }
    void SetAccept(const QString& accept) { accept_ = accept; }
    const QString& AcceptCharset() const { return acceptCharset_; }
    void SetAcceptCharset(const QString& acceptCharset) { acceptCharset_ = acceptCharset; }
    // Redirects are followed when both this and the client's setting are on.
    bool HandleRedirects() const { return handleRedirects_; }
    void SetHandleRedirects(bool on) { handleRedirects_ = on; }

    // The address the request goes to: the client's address without its
    // trailing "/" characters, then the query parameters, each value
    // percent-encoded and always sent, even when empty.
    QString FullRequestURL() const;

    // Sends the request and waits for the reply. The reply, whatever its
    // status, is recorded in the response, which then announces it once,
    // before Execute returns. A transfer that gets no reply, and a reply
    // with status 400 or above and nothing in its body, fail with
    // ERESTException and leave the response as it was.
    void Execute();

  private:
    QPointer<TRESTClient> client_;
    QPointer<TRESTResponse> response_;
    TRESTRequestMethod method_ = TRESTRequestMethod::rmGET;
    TRESTRequestParameterList params_;
    QString accept_;
    QString acceptCharset_;
    bool handleRedirects_ = true;
};
