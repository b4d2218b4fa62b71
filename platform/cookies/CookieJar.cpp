#include "platform/cookies/CookieJar.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QNetworkCookie>
#include <QSet>
#include <QUrl>

namespace {

bool HoldsControlCharacter(const QByteArray& text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

// The domain a stored cookie counts against, as the jar normalises it.
QString DomainKey(const QString& domain, const QUrl& url) {
    QString key = domain.isEmpty() ? url.host() : domain;
    if (key.startsWith(u'.')) {
        key.remove(0, 1);
    }
    return key.toLower();
}

}  // namespace

void TCookieJar::Store(const QByteArray& setCookie, const QUrl& url, const TCookieLimits& limits) {
    const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(setCookie);
    const bool hostIsAddress = QHostAddress().setAddress(url.host());
    QList<QNetworkCookie> accepted;
    QSet<QString> domains;
    for (QNetworkCookie cookie : cookies) {
        const qsizetype size = cookie.name().size() + cookie.value().size() +
                               cookie.domain().size() + cookie.path().size();
        // Sent back as it came, such a name or value would break the line
        // of every later request's Cookie header.
        if (size > limits.MaxBytesPerCookie || HoldsControlCharacter(cookie.name()) ||
            HoldsControlCharacter(cookie.value())) {
            continue;
        }
        // An address has no parent domain: "Domain=.0.0.1" from 127.0.0.1
        // would go to every address that ends alike.
        if (hostIsAddress && !cookie.domain().isEmpty()) {
            if (DomainKey(cookie.domain(), url) != DomainKey({}, url)) {
                continue;
            }
            cookie.setDomain(QString());
        }
        domains.insert(DomainKey(cookie.domain(), url));
        accepted.append(cookie);
    }
    if (accepted.isEmpty() || !setCookiesFromUrl(accepted, url)) {
        return;
    }

    // The jar keeps its cookies oldest first (a cookie set again moves to
    // the end), so the oldest are the first ones over a bound.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QNetworkCookie> live = allCookies();
    live.removeIf([&](const QNetworkCookie& cookie) {
        return !cookie.isSessionCookie() && cookie.expirationDate() < now;
    });
    QHash<QString, qsizetype> excess;
    for (const QString& domain : domains) {
        excess.insert(domain, -limits.MaxPerDomain);
    }
    for (const QNetworkCookie& cookie : live) {
        const auto it = excess.find(DomainKey(cookie.domain(), url));
        if (it != excess.end()) {
            ++*it;
        }
    }
    QList<QNetworkCookie> all;
    for (const QNetworkCookie& cookie : live) {
        const auto it = excess.find(DomainKey(cookie.domain(), url));
        if (it != excess.end() && *it > 0) {
            --*it;
            continue;
        }
        all.append(cookie);
    }
    if (all.size() > limits.MaxTotal) {
        all.remove(0, all.size() - qMax(0, limits.MaxTotal));
    }
    setAllCookies(all);
}

QString TCookieJar::HeaderFor(const QUrl& url) const {
    QString header;
    for (const QNetworkCookie& cookie : cookiesForUrl(url)) {
        if (!header.isEmpty()) {
            header += QStringLiteral("; ");
        }
        header += QString::fromLatin1(cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
    }
    return header;
}

extern "C" TCookieStore* smsjobs_new_cookie_store() {
    return new TCookieJar;
}
