// The request helper's cookie store: Qt's jar for matching, with the bounds
// of RFC 6265 section 6.1 on top, so no server can make every later request
// carry (or fail on) what it once sent.
#pragma once

#include <QNetworkCookieJar>

struct TCookieLimits {
    // The RFC's minimums: what a user agent must at least keep.
    int MaxPerDomain = 50;
    int MaxTotal = 3000;
    // A cookie's name, value, domain and path together.
    qsizetype MaxBytesPerCookie = 4096;
};

class TCookieJar : public QNetworkCookieJar {
  public:
    // Stores the cookies of one Set-Cookie header received from url. A cookie
    // that is too large, whose name or value holds a control character, or
    // that names a domain other than the address itself when the host is an
    // IP address, is dropped; past a bound the oldest cookies go first.
    void Store(const QList<QNetworkCookie>& cookies, const QUrl& url, const TCookieLimits& limits);
};
