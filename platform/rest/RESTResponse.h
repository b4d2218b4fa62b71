// The REST response: the last reply a request recorded, its text decoded by
// its character set, and its JSON value under the root element, read once
// per reply.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

#include "platform/core/ObserverList.h"
#include "platform/rest/HTTPTransport.h"

class TJSONValue;
class TRESTResponse;

// Told when the response's JSON changes, that is when a new reply has been
// recorded, and when the response goes away.
class TRESTResponseNotify {
  public:
    virtual void JSONValueChanged(TRESTResponse& response) = 0;
    virtual void ResponseDestroyed(TRESTResponse& response) = 0;

  protected:
    ~TRESTResponseNotify() = default;
    // Moves this notify from the response it listens to, held in bound, to
    // next; false when next is that response already.
    bool ListenTo(TRESTResponse*& bound, TRESTResponse* next);
};

class TRESTResponse : public QObject {
    Q_OBJECT

  public:
    explicit TRESTResponse(QObject* parent = nullptr);
    ~TRESTResponse() override;

    // The dotted path of the reply's JSON value inside the parsed text;
    // empty for the whole text.
    const QString& RootElement() const { return rootElement_; }
    void SetRootElement(const QString& path);

    // The reply record; all empty before the first reply.
    int StatusCode() const { return statusCode_; }
    const QString& StatusText() const { return statusText_; }
    const QByteArray& RawBytes() const { return rawBytes_; }
    qsizetype ContentLength() const { return rawBytes_.size(); }
    // The body decoded by its character set, worked out each time it is
    // asked for: the response keeps the bytes only.
    QString Content() const;
    // The media type as the reply's Content-Type writes it, without its
    // parameters.
    const QString& ContentType() const { return contentType_; }
    // The character set name the body was decoded by.
    const QString& ContentEncoding() const { return contentEncoding_; }
    const THeaderList& Headers() const { return headers_; }
    const QString& URL() const { return url_; }

    // Whether the body has at least one byte.
    bool HasContent() const { return !rawBytes_.isEmpty(); }
    // Whether the whole decoded text is JSON. The text is parsed once per
    // reply, straight from the bytes when they are UTF-8; the tree is kept
    // for JSONValue.
    bool IsJSONContent() const;
    // The value that the root element designates in the parsed text, worked
    // out once per reply and kept by the response; nullptr when the reply
    // has no body. Fails when the text is not JSON or the root element
    // designates nothing.
    const TJSONValue* JSONValue() const;

    // Replaces the previous reply with this one. fallbackCharset decodes a
    // body whose Content-Type names no character set.
    void SetReply(THTTPReply reply, const QString& fallbackCharset);

    // Announcements of a new reply are held back between these two calls;
    // EndUpdate makes the one held back, if any. AbortUpdate drops the hold
    // without announcing (the caller is failing anyway).
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    void AbortUpdate();

    void AddNotify(TRESTResponseNotify* notify);
    void RemoveNotify(TRESTResponseNotify* notify);

  private:
    friend class TRESTResponseNotify;
    enum class ParseState { NotParsed, Invalid, Parsed, Detached, RootMissing };

    void ForgetJSON() const;
    void Announce();

    QString rootElement_;
    int statusCode_ = 0;
    QString statusText_;
    QByteArray rawBytes_;
    QString contentType_;
    QString contentEncoding_;
    THeaderList headers_;
    QString url_;

    // The JSON is worked out on demand: parsed once, then the root element
    // is taken out of the tree and the rest released.
    mutable ParseState parseState_ = ParseState::NotParsed;
    mutable std::unique_ptr<TJSONValue> parsed_;
    mutable std::unique_ptr<TJSONValue> jsonValue_;

    int updateCount_ = 0;
    bool changed_ = false;
    TObserverList<TRESTResponseNotify> notifies_;
};
