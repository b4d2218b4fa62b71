// The request helper's cookies, as the client sees them. The store itself is
// Qt's cookie jar with bounds on top (platform/cookies), built as a module of
// its own and opened on the first cookie a server sets: linked, Qt's network
// library and the eight it brings along would be loaded at every start, for
// the few servers that ever set a cookie.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

struct TCookieLimits {
    // The minimums of RFC 6265 section 6.1: what a user agent must at least
    // keep.
    int MaxPerDomain = 50;
    int MaxTotal = 3000;
    // A cookie's name, value, domain and path together.
    qsizetype MaxBytesPerCookie = 4096;
};

class TCookieStore {
  public:
    virtual ~TCookieStore() = default;

    // Stores the cookies of one Set-Cookie header value received from url.
    // A cookie that is too large, whose name or value holds a control
    // character, or that names a domain other than the address itself when
    // the host is an IP address, is dropped; past a bound the oldest cookies
    // go first.
    virtual void Store(const QByteArray& setCookie, const QUrl& url,
                       const TCookieLimits& limits) = 0;
    // The Cookie header's value for a request to url ("a=1; b=2"), empty
    // when no stored cookie matches.
    virtual QString HeaderFor(const QUrl& url) const = 0;
};

// Where every program finds the module: in lib/<multiarch triplet>/smsjobs
// beside the folder the program itself is in ("$ORIGIN"; /usr/bin and
// /usr/lib/<triplet>/smsjobs once installed; the build tree lays its
// programs out alike).
extern const char kCookieModule[];

// The module's one entry point: a new, empty store, owned by the caller.
inline constexpr char kNewCookieStore[] = "smsjobs_new_cookie_store";
using TNewCookieStore = TCookieStore*();

// Opens the module (it then stays open for the process's life) and makes a
// new store. A leading "$ORIGIN" in module is the running program's folder.
// Throws EIdException ("Error opening cookie store: ...") when the module or
// its entry point is missing.
std::unique_ptr<TCookieStore> OpenCookieStore(const QByteArray& module);
