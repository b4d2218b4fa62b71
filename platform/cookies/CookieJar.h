// The request helper's cookie store: Qt's jar for matching, with the bounds
// of RFC 6265 section 6.1 on top, so no server can make every later request
// carry (or fail on) what it once sent. This folder is built as a module
// that the client opens when a server first sets a cookie
// (platform/http/CookieStore.h); only the module links Qt's network library.
#pragma once

#include <QNetworkCookieJar>

#include "platform/http/CookieStore.h"

class TCookieJar : public QNetworkCookieJar, public TCookieStore {
  public:
    void Store(const QByteArray& setCookie, const QUrl& url, const TCookieLimits& limits) override;
    QString HeaderFor(const QUrl& url) const override;
};
