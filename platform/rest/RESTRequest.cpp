/*
 * Turns the stored parameters and the client's settings into one GET, sends it through the
 * client's transport and hands the reply to the bound response. The request's own header texts win
 * over the client's, and FullRequestURL supplies the address. Client and response are held by
 * QPointer and read as null once destroyed: without a client Execute throws, without a response
 * the reply is dropped.
 */
#include "platform/rest/RESTRequest.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include "platform/rest/RESTException.h"
#include "platform/text/UrlEncoding.h"

// The reference points into the list's storage; a later AddItem or Clear can invalidate it.
TRESTRequestParameter& TRESTRequestParameterList::AddItem(const QString& name, const QString& value,
                                                          TRESTRequestParameterKind kind) {
    items_.append({name, value, kind});
    return items_.last();
}

TRESTRequestParameter* TRESTRequestParameterList::ParameterByName(const QString& name) {
    for (TRESTRequestParameter& item : items_) {
        if (item.Name.compare(name, Qt::CaseInsensitive) == 0) {
            return &item;
        }
    }
    return nullptr;
}

TRESTRequest::TRESTRequest(QObject* parent) : QObject(parent) {}

TRESTRequest::~TRESTRequest() = default;

QString TRESTRequest::FullRequestURL() const {
    QString url = client_ ? client_->BaseURL() : QString();
    while (url.endsWith(u'/')) {
        url.chop(1);
    }
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (!scheme.match(url).hasMatch()) {
        url.prepend(QStringLiteral("http://"));
    }
    // An address that already holds "?" takes its first parameter with "&": "h?x=1" and an empty y
    // end in "h?x=1&y=".
    bool first = !url.contains(u'?');
    for (int i = 0; i < params_.Count(); ++i) {
        const TRESTRequestParameter& param = params_[i];
        url += first ? u'?' : u'&';
        first = false;
        url += param.Name + u'=' + PercentEncodeQueryValue(param.Value);
    }
    return url;
}

void TRESTRequest::Execute() {
    if (!client_) {
        throw Exception(QStringLiteral("REST request has no client"));
    }
    THTTPGetOptions options;
    options.UserAgent = client_->UserAgent().toUtf8();
    const QString accept = accept_.isEmpty() ? client_->Accept() : accept_;
    const QString acceptCharset =
        acceptCharset_.isEmpty() ? client_->AcceptCharset() : acceptCharset_;
    if (!accept.isEmpty()) {
        options.Headers.append("Accept: " + accept.toUtf8());
    }
    if (!acceptCharset.isEmpty()) {
        options.Headers.append("Accept-Charset: " + acceptCharset.toUtf8());
    }
    options.FollowRedirects = handleRedirects_ && client_->HandleRedirects();

    THTTPReply reply = client_->Transport().Get(FullRequestURL(), options);

    // A server failure that says nothing in its body is a failed request,
    // not an empty result: the previous reply, and whatever was loaded from
    // it, stays.
    if (reply.StatusCode >= 400 && reply.Body.isEmpty()) {
        // Trimming drops the blank left by an empty status text: "500 " becomes "500".
        throw ERESTException(
            QStringLiteral("%1 %2").arg(reply.StatusCode).arg(reply.StatusText).trimmed());
    }
    if (response_) {
        TRESTResponse& response = *response_;
        response.BeginUpdate();
        // A reply that fails to be recorded announces nothing.
        auto abort = qScopeGuard([&response] { response.AbortUpdate(); });
        response.SetReply(std::move(reply), client_->FallbackCharsetEncoding());
        // From here EndUpdate gives the hold back itself, before it announces, so a listener's
        // exception leaves Execute with the count already lowered.
        abort.dismiss();
        response.EndUpdate();
    }
}
