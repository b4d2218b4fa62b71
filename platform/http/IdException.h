// The failures of the request helper's HTTP client. Their names and message
// texts are the ones the operator has always seen from this client, so they
// stay letter for letter.
#pragma once

#include <QString>

#include "platform/core/Exception.h"

// What a failure tells of the connection it happened on, recorded where it
// happens: the client decides on a resend from this, not from which class
// was thrown.
enum class TIdFailureKind {
    Other,
    ConnectionDropped,  // the peer closed or reset the connection under us
};

class EIdException : public Exception {
  public:
    explicit EIdException(QString message, TIdFailureKind kind = TIdFailureKind::Other);
    TIdFailureKind Kind() const noexcept { return kind_; }

  private:
    TIdFailureKind kind_;
};

// A socket call failed. The message is "Socket Error # <code>" CR LF and the
// error's text; the code is the system's own (errno, or the resolver's code
// when a name cannot be resolved).
class EIdSocketError : public EIdException {
  public:
    EIdSocketError(int lastError, const QString& text, TIdFailureKind kind);
    int LastError() const noexcept { return lastError_; }

  private:
    int lastError_;
};

// The server closed the connection in order before a whole reply head
// arrived.
class EIdConnClosedGracefully : public EIdException {
  public:
    EIdConnClosedGracefully();
};

// A status, header, chunk-size or trailer line ran past the longest line we
// read.
class EIdReadLnMaxLineLengthExceeded : public EIdException {
  public:
    EIdReadLnMaxLineLengthExceeded();
};

// A reply passed one of the client's limits: its body, its headers or the
// interim replies before it. The message names the limit.
class EIdReplyTooLarge : public EIdException {
  public:
    using EIdException::EIdException;
};

// A reply whose status is outside 200 to 299. The message is the status line
// exactly as the server wrote it; the code and the decoded body ride along.
class EIdHTTPProtocolException : public EIdException {
  public:
    EIdHTTPProtocolException(const QString& statusLine, int errorCode, QString errorMessage);
    int ErrorCode() const noexcept { return errorCode_; }
    const QString& ErrorMessage() const noexcept { return errorMessage_; }

  private:
    int errorCode_;
    QString errorMessage_;
};
