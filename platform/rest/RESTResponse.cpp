#include "platform/rest/RESTResponse.h"

#include "platform/core/Exception.h"
#include "platform/json/JSONValue.h"
#include "platform/text/Charset.h"
#include "platform/text/MediaType.h"

bool TRESTResponseNotify::ListenTo(TRESTResponse*& bound, TRESTResponse* next) {
    return RebindObserver(this, bound, next, &TRESTResponse::notifies_);
}

TRESTResponse::TRESTResponse(QObject* parent) : QObject(parent) {}

TRESTResponse::~TRESTResponse() {
    notifies_.DetachEach(&TRESTResponseNotify::ResponseDestroyed, *this);
}

void TRESTResponse::SetRootElement(const QString& path) {
    if (path == rootElement_) {
        return;
    }
    rootElement_ = path;
    // The detached value belongs to the old path; read the text again.
    ForgetJSON();
}

void TRESTResponse::SetReply(THTTPReply reply, const QString& fallbackCharset) {
    ForgetJSON();
    // The first Content-Type counts, even when a server repeats the header.
    const QByteArray contentTypeHeader = reply.Headers.Value("Content-Type");
    QString charset = CharsetFromContentType(QString::fromLatin1(contentTypeHeader));
    if (charset.isEmpty()) {
        charset = fallbackCharset;
    }
    contentEncoding_ = charset;
    contentType_ = QString::fromLatin1(ParseMediaType(contentTypeHeader).asWritten);
    rawBytes_ = std::move(reply.Body);
    statusCode_ = reply.StatusCode;
    statusText_ = std::move(reply.StatusText);
    headers_ = std::move(reply.Headers);
    url_ = std::move(reply.Url);
    changed_ = true;
    if (updateCount_ == 0) {
        Announce();
    }
}

void TRESTResponse::ForgetJSON() const {
    parseState_ = ParseState::NotParsed;
    parsed_.reset();
    jsonValue_.reset();
}

QString TRESTResponse::Content() const {
    return DecodeText(rawBytes_, contentEncoding_);
}

bool TRESTResponse::IsJSONContent() const {
    if (parseState_ == ParseState::NotParsed) {
        // The decoded text of a UTF-8 body is never made: the reader takes
        // the bytes and gives the tree that text would give.
        parsed_ =
            IsUtf8Charset(contentEncoding_) ? ParseJSONUtf8(rawBytes_) : ParseJSONValue(Content());
        parseState_ = parsed_ ? ParseState::Parsed : ParseState::Invalid;
    }
    return parseState_ != ParseState::Invalid;
}

const TJSONValue* TRESTResponse::JSONValue() const {
    if (!HasContent()) {
        return nullptr;
    }
    if (!IsJSONContent()) {
        throw Exception(QStringLiteral("Response content is not valid JSON"));
    }
    if (parseState_ == ParseState::Parsed) {
        // Only the root element's value is kept: taking it out of the tree
        // shares its storage, and the rest of the tree goes.
        jsonValue_ = DetachValueByPath(std::move(parsed_), rootElement_);
        parseState_ = jsonValue_ ? ParseState::Detached : ParseState::RootMissing;
    }
    if (parseState_ == ParseState::RootMissing) {
        throw Exception(
            QStringLiteral(
                "Response RootElement, \"%1\",  is not a valid path for the response JSON")
                .arg(rootElement_));
    }
    return jsonValue_.get();
}

void TRESTResponse::EndUpdate() {
    if (updateCount_ > 0 && --updateCount_ == 0 && changed_) {
        Announce();
    }
}

void TRESTResponse::AbortUpdate() {
    if (updateCount_ > 0) {
        --updateCount_;
    }
}

void TRESTResponse::Announce() {
    changed_ = false;
    // A failure (a reply that is not JSON) travels out to the request.
    notifies_.Notify(&TRESTResponseNotify::JSONValueChanged, *this);
}

void TRESTResponse::AddNotify(TRESTResponseNotify* notify) {
    notifies_.Add(notify);
}

void TRESTResponse::RemoveNotify(TRESTResponseNotify* notify) {
    notifies_.Remove(notify);
}
