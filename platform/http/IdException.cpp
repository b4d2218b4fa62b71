#include "platform/http/IdException.h"

#include <utility>

EIdSocketError::EIdSocketError(int lastError, const QString& text)
    : EIdException(QStringLiteral("Socket Error # %1\r\n%2").arg(QString::number(lastError), text)),
      lastError_(lastError) {}

EIdConnClosedGracefully::EIdConnClosedGracefully()
    : EIdException(QStringLiteral("Connection Closed Gracefully.")) {}

EIdReadLnMaxLineLengthExceeded::EIdReadLnMaxLineLengthExceeded()
    : EIdException(QStringLiteral("Max line length exceeded.")) {}

EIdHTTPProtocolException::EIdHTTPProtocolException(const QString& statusLine, int errorCode,
                                                   QString errorMessage)
    : EIdException(statusLine), errorCode_(errorCode), errorMessage_(std::move(errorMessage)) {}
