/*
 * Starts each client with the default User-Agent and its own transport.
 */
#include "platform/rest/RESTClient.h"

// Limits() and Transport() dereference transport_, so it must exist from construction on.
TRESTClient::TRESTClient(QObject* parent)
    : QObject(parent),
      userAgent_(DefaultUserAgent()),
      transport_(std::make_unique<THTTPTransport>()) {}

TRESTClient::~TRESTClient() = default;

QString TRESTClient::DefaultUserAgent() {
    return QStringLiteral("smsjobs-RESTClient/1.0");
}
