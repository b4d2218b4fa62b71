/*
 * Builds the message and failure kind each HTTP client error carries; the kind, together with
 * whether any reply byte arrived, decides if Exchange sends a request again.
 */
#include "platform/http/IdException.h"

#include <utility>

EIdException::EIdException(QString message, TIdFailureKind kind)
    : Exception(std::move(message)), kind_(kind) {}

// Both places are filled in one pass, so a "%1" inside text stays as it is.
EIdSocketError::EIdSocketError(int lastError, const QString& text, TIdFailureKind kind)
    : EIdException(QStringLiteral("Socket Error # %1\r\n%2").arg(QString::number(lastError), text),
                   kind),
      lastError_(lastError) {}

EIdConnClosedGracefully::EIdConnClosedGracefully()
    : EIdException(QStringLiteral("Connection Closed Gracefully."),
                   TIdFailureKind::ConnectionDropped) {}

EIdReadLnMaxLineLengthExceeded::EIdReadLnMaxLineLengthExceeded()
    : EIdException(QStringLiteral("Max line length exceeded.")) {}

EIdHTTPProtocolException::EIdHTTPProtocolException(const QString& statusLine, int errorCode,
                                                   QString errorMessage)
    : EIdException(statusLine), errorCode_(errorCode), errorMessage_(std::move(errorMessage)) {}
