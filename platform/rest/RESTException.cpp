/*
 * Puts the fixed prefix and the given text into one message.
 */
#include "platform/rest/RESTException.h"

ERESTException::ERESTException(const QString& stackMessage)
    : Exception(QStringLiteral("REST request failed: ") + stackMessage) {}
