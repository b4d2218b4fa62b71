// The HTTP stack under the REST client, on the wire: failures and their
// texts, redirects, cookies and the proxy from the environment.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/core/SystemError.h"
#include "platform/rest/HTTPTransport.h"
#include "platform/rest/RESTException.h"
#include "tests/platform/rest/DripPeer.h"
#include "tests/support/FailureText.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SystemCodes.h"
#include "tests/support/TlsPeer.h"

namespace {

using Then = ScriptedServer::Then;

// Quite different causes share this text: a close, a reset, a refused connection and a time limit
// all expect it. A match therefore proves that the request failed, not which of these ended it.
const QString kUnknown = QStringLiteral("Execution of request terminated with unknown error");

// A failed read the stack names by an errno code of its own choosing, in the
// C library's words.
QString ReadError(int code) {
    return QStringLiteral("Error reading data: (%1) %2").arg(code).arg(strerror(code));
}

// Runs the GET and returns the stack's text of its failure, or nothing when a
// reply came.
std::optional<QString> FailureOf(THTTPTransport& transport, const QString& url,
                                 THTTPReply* reply = nullptr) {
    const std::optional<QString> failure = FailureText<ERESTException>([&] {
        THTTPReply got = transport.Get(url, {});
        // Reached only when Get returns, so after a failure the caller's reply still holds what it
        // held before the call. Tests must look at the failure first and at the reply only when
        // there was none.
        if (reply) {
            *reply = std::move(got);
        }
    });
    if (!failure) {
        return std::nullopt;
    }
    // An EXPECT, since an ASSERT cannot be used in a function that returns a value. If the prefix
    // is missing, the same number of characters is cut off all the same, and the caller's
    // comparison shows a clipped text next to this message.
    const QString prefix = QStringLiteral("REST request failed: ");
    EXPECT_TRUE(failure->startsWith(prefix)) << failure->toStdString();
    return failure->mid(prefix.size());
}

// The same, by a transport of its own with these limits.
std::optional<QString> FailureWithin(const THTTPLimits& limits, const QString& url,
                                     THTTPReply* reply = nullptr) {
    THTTPTransport transport;
    transport.SetLimits(limits);
    return FailureOf(transport, url, reply);
}

// The same, for a GET that a server answers with reply, on a transport
// with these bounds on the reply.
std::optional<QString> FailureOfReply(const QByteArray& reply, const THTTPReplyLimits& bounds,
                                      THTTPReply* got = nullptr) {
    ScriptedServer server;
    server.Enqueue(reply);
    // Only the bounds on the reply are replaced; the stall and total time limits keep their
    // defaults. The local server lives until the return, by which time the GET has ended.
    THTTPLimits limits;
    limits.Reply = bounds;
    return FailureWithin(limits, server.Url("/ws/x"), got);
}

// A null location leaves the header out altogether, while an empty but non-null one would still
// send "Location: " with nothing after it. RedirectTargets relies on this: its QByteArray() case
// tests a redirect that names no target.
QByteArray Redirect(int status, const QByteArray& location) {
    return ScriptedServer::Response(
        status, "Moved", "",
        location.isNull() ? QList<QByteArray>{} : QList<QByteArray>{"Location: " + location});
}

// Returns the whole first line, method and version included, so that a test can tell "GET /ws/x
// HTTP/1.1" from the absolute form that a proxy is sent.
QByteArray RequestTarget(const QByteArray& request) {
    return request.left(request.indexOf("\r\n"));
}

// The expected text depends on how far the reply came. Without a complete final head it is
// kUnknown, and the head of an interim 100 does not count as one. The last two cases carry an
// error number instead: EPROTO for a chunk size of "zz", which is no hexadecimal number, and
// EMSGSIZE for a header line of 150,000 bytes.
TEST(HTTPTransport, FailuresWithoutAReplyCarryTheStacksText) {
    struct Case {
        const char* why;
        std::optional<QByteArray> reply;  // nothing: closed without a reply
        Then then;
        QString message;
    } cases[] = {
        {"closed before the status line", std::nullopt, Then::Close, kUnknown},
        {"reset before any byte", std::nullopt, Then::Reset, kUnknown},
        {"no valid status line", QByteArray("garbage\r\n\r\n"), Then::Close, kUnknown},
        // A head that never ended is no reply at all, not an empty one.
        {"closed after the status line", QByteArray("HTTP/1.1 200 OK\r\n"), Then::Close, kUnknown},
        {"closed inside a header", QByteArray("HTTP/1.1 200 OK\r\nContent-Ty"), Then::Close,
         kUnknown},
        {"reset after a header", QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n"),
         Then::Reset, kUnknown},
        {"closed after an interim reply's head",
         QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n"), Then::Close, kUnknown},
        {"chunked coding broken off",
         QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"), Then::Close,
         ReadError(EPROTO)},
        // libcurl's own bound on one header line, whatever the header.
        {"a header line longer than the stack takes",
         "HTTP/1.1 200 OK\r\nSet-Cookie: a=" + QByteArray(150'000, 'a') +
             "\r\nContent-Length: 2\r\n\r\n{}",
         Then::Close, ReadError(EMSGSIZE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScriptedServer server;
        if (c.reply) {
            server.Enqueue(*c.reply, c.then);
        } else {
            server.EnqueueNoReply(c.then);
        }
        THTTPTransport transport;
        EXPECT_EQ(FailureOf(transport, server.Url("/ws/x")), c.message);
    }
}

TEST(HTTPTransport, ResetInTheMiddleOfTheBodyIsAReadErrorInTheSystemsWords) {
    SMSJOBS_NEED_RESETS_SEEN();
    ScriptedServer server;
    // The head is complete and 7 of the 100 declared bytes follow, so the reset falls inside the
    // body and is reported as a read error rather than as kUnknown. The code comes from the system
    // here, so the expected words are taken from SystemErrorText and not from strerror.
    server.Enqueue("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"rs\":[", Then::Reset);
    THTTPTransport transport;
    EXPECT_EQ(FailureOf(transport, server.Url("/ws/x")),
              QStringLiteral("Error reading data: (%1) %2")
                  .arg(kResetCode)
                  .arg(SystemErrorText(kResetCode)));
}

TEST(HTTPTransport, RepliesPastTheSizeLimitsFail) {
    const QString tooLarge = QStringLiteral("Reply too large: more than 1000 bytes");
    const QByteArray head = "HTTP/1.1 200 OK\r\n";
    // One interim head is 25 bytes, so forty of them come to exactly 1000, and the final head
    // takes the sum past MaxHeaderBytes.
    QByteArray interims;
    for (int i = 0; i < 40; ++i) {
        interims += "HTTP/1.1 100 Continue\r\n\r\n";
    }
    // Ten lines of 64 bytes and ten of 65 make 1290 bytes. Each line is short by itself, so it is
    // their sum that passes the bound of 1000. The same block serves as headers in one case and as
    // trailers in another.
    QByteArray manyHeaders;
    for (int i = 0; i < 20; ++i) {
        manyHeaders += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(50, 'x') + "\r\n";
    }
    // The body bound counts decoded bytes, not those on the wire. Chunk size 3e8 is 1000 in
    // hexadecimal, so that body just fits although its framing brings it to 1012 bytes, and the
    // declared 5000 has no say. The 1001 chunks of one byte each decode to 1001 bytes and fail.
    struct Case {
        const char* why;
        QByteArray reply;
        std::optional<QString> failure;
        qsizetype bodySize = 1000;
    } cases[] = {
        {"a body of exactly the limit", ScriptedServer::Response(200, "OK", QByteArray(1000, 'a')),
         std::nullopt},
        // Refused at the end of the head: the close that follows it would
        // otherwise pass for an early end of the body.
        {"a declared length past the limit, before any body", head + "Content-Length: 1001\r\n\r\n",
         tooLarge},
        {"a declared length that chunked coding overrides",
         head + "Content-Length: 5000\r\nTransfer-Encoding: chunked\r\n\r\n3e8\r\n" +
             QByteArray(1000, 'a') + "\r\n0\r\n\r\n",
         std::nullopt},
        {"a declared length on a reply without a body",
         "HTTP/1.1 204 No Content\r\nContent-Length: 5000\r\n\r\n", std::nullopt, 0},
        {"one byte more", ScriptedServer::Response(200, "OK", QByteArray(1001, 'a')), tooLarge},
        {"far more, stopped early", ScriptedServer::Response(200, "OK", QByteArray(100'000, 'a')),
         tooLarge},
        {"chunked, each chunk small",
         head + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray("1\r\na\r\n").repeated(1001) +
             "0\r\n\r\n",
         tooLarge},
        {"no length, up to the close", head + "\r\n" + QByteArray(1001, 'a'), tooLarge},
        {"headers past their bound", head + manyHeaders + "Content-Length: 0\r\n\r\n",
         ReadError(EMSGSIZE)},
        {"trailers past the bound",
         head + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n" + manyHeaders + "\r\n",
         ReadError(EMSGSIZE)},
        {"interim replies without end", interims + head + "Content-Length: 0\r\n\r\n",
         ReadError(EMSGSIZE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        THTTPReply reply;
        EXPECT_EQ(FailureOfReply(c.reply, {.MaxHeaderBytes = 1000, .MaxBodyBytes = 1000}, &reply),
                  c.failure);
        // After a failure reply is still empty, so the size is compared only where a reply is
        // expected. bodySize is 1000 unless a case sets it, as the 204 does with 0.
        if (!c.failure) {
            EXPECT_EQ(reply.Body.size(), c.bodySize);
        }
    }
}

// Each pair of cases stands on either side of a bound. With MaxHeaderLines at 3, the status line,
// X-A and Content-Length are just allowed, and the blank line is not counted. In the trailer case
// the status line and Transfer-Encoding make two, X-T is the third, and X-U is one too many.
TEST(HTTPTransport, HeaderLinesAndInterimRepliesHaveTheirBounds) {
    const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\n";
    const QByteArray final = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
    struct Case {
        const char* why;
        THTTPReplyLimits limits;
        QByteArray reply;
        std::optional<QString> failure;
    } cases[] = {
        {"interim replies up to the bound",
         {.MaxInterimReplies = 2},
         interim + interim + final,
         std::nullopt},
        {"one interim reply more",
         {.MaxInterimReplies = 2},
         interim.repeated(3) + final,
         ReadError(EMSGSIZE)},
        {"header lines up to the bound, the status line counted",
         {.MaxHeaderLines = 3},
         "HTTP/1.1 200 OK\r\nX-A: 1\r\nContent-Length: 0\r\n\r\n",
         std::nullopt},
        {"one header line more",
         {.MaxHeaderLines = 3},
         "HTTP/1.1 200 OK\r\nX-A: 1\r\nX-B: 2\r\nContent-Length: 0\r\n\r\n",
         ReadError(EMSGSIZE)},
        {"trailers count as header lines",
         {.MaxHeaderLines = 3},
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX-T: 1\r\nX-U: 2\r\n\r\n",
         ReadError(EMSGSIZE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(FailureOfReply(c.reply, c.limits), c.failure);
    }
}

TEST(HTTPTransport, SlowDripIsDroppedAtTheSpeedFloor) {
    // 800 bytes a second for three seconds: below the floor of 1 KB/s.
    DripPeer peer(
        {{"HTTP/1.1 200 OK\r\nContent-Length: 2400\r\n\r\n", QByteArray(200, 'a'), 12, 250}});
    // The twelve pieces take about three seconds, so the limit of one second runs out well before
    // the body is complete. The gaps are only 250 ms, so a check for silence alone would let this
    // reply through; it is the low rate that has to end it.
    THTTPLimits limits;
    limits.StallTimeoutSeconds = 1;
    EXPECT_EQ(FailureWithin(limits, peer.Url("/ws/x")), kUnknown);
}

TEST(HTTPTransport, OneRequestEndsAtItsTimeCeilingAcrossRedirects) {
    // Two hops of at least 400 ms each, both well above the speed floor:
    // neither passes the ceiling alone, together they do.
    const QByteArray piece(100, 'a');
    // Each body is ten pieces at 40 ms, about 2500 bytes a second. The two hops take at least 800
    // ms against a ceiling of 600, so the test fails if the clock starts anew at the redirect.
    // Both heads say Connection: close because the peer serves one reply per connection, and the
    // second hop must open its own.
    DripPeer peer(
        {{"HTTP/1.1 302 Found\r\nLocation: /ws/y\r\nConnection: close\r\n"
          "Content-Length: 1000\r\n\r\n",
          piece, 10, 40},
         {"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1000\r\n\r\n", piece, 10, 40}});
    THTTPLimits limits;
    limits.TotalTimeoutMs = 600;
    EXPECT_EQ(FailureWithin(limits, peer.Url("/ws/x")), kUnknown);
}

TEST(HTTPTransport, RefusedConnectionIsAnUnknownError) {
    RefusingPort port;
    THTTPTransport transport;
    EXPECT_EQ(FailureOf(transport, port.Url("/ws/x")), kUnknown);
}

TEST(HTTPTransport, StalledTransferEndsAtTheTimeLimit) {
    ScriptedServer server;
    // The server keeps the connection open and sends nothing, so only the client's own limit of
    // one second can end this GET.
    server.EnqueueNoReply(Then::KeepOpen);
    THTTPLimits limits;
    limits.StallTimeoutSeconds = 1;
    EXPECT_EQ(FailureWithin(limits, server.Url("/ws/x")), kUnknown);
}

TEST(HTTPTransport, KeptConnectionThatDiesUnansweredIsReplacedOnce) {
    // The second GET goes out on the kept connection, which the server drops
    // without a byte of reply: it is sent again on a new connection. A new
    // connection that dies the same way is a failure.
    for (const bool secondDies : {false, true}) {
        SCOPED_TRACE(secondDies ? "the new connection dies too" : "the new connection answers");
        ScriptedServer server;
        server.Enqueue(ScriptedServer::Response(200, "OK", "one"), Then::KeepOpen);
        server.EnqueueNoReply(Then::Reset);
        if (secondDies) {
            server.EnqueueNoReply(Then::Reset);
        } else {
            server.Enqueue(ScriptedServer::Response(200, "OK", "two"));
        }
        // Both GETs must share one transport, since the kept connection belongs to it. A second
        // transport would open a new connection, and the resend would not be tested.
        THTTPTransport transport;
        THTTPReply reply;
        ASSERT_EQ(FailureOf(transport, server.Url("/ws/x"), &reply), std::nullopt);
        EXPECT_EQ(reply.Body, QByteArray("one"));
        const std::optional<QString> failure = FailureOf(transport, server.Url("/ws/y"), &reply);
        EXPECT_EQ(failure, secondDies ? std::optional<QString>(kUnknown) : std::nullopt);
        if (!secondDies) {
            EXPECT_EQ(reply.Body, QByteArray("two"));
        }
        // The same counts hold for both variants. The first connection carries /ws/x and the
        // unanswered /ws/y, the second carries /ws/y again. A fourth request would mean that a new
        // connection's failure is retried as well.
        EXPECT_EQ(server.RequestCount(), 3);
        EXPECT_EQ(server.ConnectionCount(), 2);
    }
}

TEST(HTTPTransport, EarlyEndOfTheBodyKeepsWhatCame) {
    ScriptedServer server;
    // The server closes in the ordinary way after 9 of 100000 declared bytes, and the GET succeeds
    // with those 9. A reset at the same point is a failure, as an earlier test shows. Success is
    // therefore no proof that the body is complete.
    server.Enqueue("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n{\"rs\":[]}");
    THTTPTransport transport;
    THTTPReply reply;
    EXPECT_EQ(FailureOf(transport, server.Url("/ws/x"), &reply), std::nullopt);
    EXPECT_EQ(reply.StatusCode, 200);
    EXPECT_EQ(reply.Body, QByteArray("{\"rs\":[]}"));
    // Reserving the declared length up front would give a capacity of at least 100000, and a
    // server could make the client take memory just by naming a large number.
    EXPECT_LT(reply.Body.capacity(), 1000) << "memory follows what came, not what was declared";
}

TEST(HTTPTransport, AddressesTheStackCannotUse) {
    THTTPTransport transport;
    // The text names the host alone, without the port or the path, both for a host that cannot be
    // valid and for a scheme that the transport does not take.
    EXPECT_EQ(FailureOf(transport, QStringLiteral("http://bad host:1/ws/x")),
              QStringLiteral("Error connecting to server: bad host"));
    EXPECT_EQ(FailureOf(transport, QStringLiteral("ftp://files.example/ws/x")),
              QStringLiteral("Error connecting to server: files.example"));
    // Longer than the stack takes an address: the request cannot be made.
    const QString huge = QStringLiteral("http://127.0.0.1:1/") + QString(9'000'000, u'a');
    // The nine million characters are more than libcurl accepts in a string option, so the request
    // fails while it is being set up, with EINVAL, and no connection to port 1 is tried.
    EXPECT_EQ(FailureOf(transport, huge),
              QStringLiteral("Error opening request: (%1) %2").arg(EINVAL).arg(strerror(EINVAL)));
}

TEST(HTTPTransport, UntrustedCertificateIsRefused) {
    SMSJOBS_NEED_TLS_PEER();
    TlsPeer peer;
    THTTPTransport transport;
    EXPECT_EQ(FailureOf(transport, peer.Url("/ws/x")),
              QStringLiteral("Server Certificate not accepted"));
    // Exactly one handshake shows that the client did reach the peer, and that it did not try
    // again after refusing the certificate.
    EXPECT_EQ(peer.HandshakeCount(), 1);
}

// Calls the translation directly with libcurl's result codes, so no transfer takes place. An errno
// of 101 beside code 7 does not change the text, and of these cases only the proxy one puts the
// host into its message. Code 27, out of memory, is reported as ENOMEM.
TEST(HTTPTransport, FailureTextsOfCodesNoLoopbackPeerProduces) {
    struct Case {
        int code;
        long osErrno;
        QString message;
    } cases[] = {
        {6, 0, kUnknown},    // host not resolved
        {7, 101, kUnknown},  // no network
        {28, 0, kUnknown},   // time limit
        {35, 0, kUnknown},   // TLS handshake failed, e.g. https to a plain server
        {5, 0, QStringLiteral("Error connecting to server: service.test")},  // proxy unusable
        {27, 0, QStringLiteral("Error opening request: (%1) %2").arg(ENOMEM).arg(strerror(ENOMEM))},
        {60, 0, QStringLiteral("Server Certificate not accepted")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(TransferFailureText(c.code, c.osErrno, QStringLiteral("service.test")),
                  c.message);
    }
}

// User, password, port, path, query and fragment are dropped, but the letter case stays:
// "Host.test" is not lowered. The colons inside the brackets of an IPv6 address do not start a
// port, and the brackets are kept. The last address has neither a scheme nor a valid host and
// still gives a result.
TEST(HTTPTransport, HostOfAddress) {
    EXPECT_EQ(HostOfAddress(QStringLiteral("http://u:p@Host.test:81/a?b#c")),
              QStringLiteral("Host.test"));
    EXPECT_EQ(HostOfAddress(QStringLiteral("https://[::1]:8080/")), QStringLiteral("[::1]"));
    EXPECT_EQ(HostOfAddress(QStringLiteral("bad host/ws")), QStringLiteral("bad host"));
}

TEST(HTTPTransport, CountedRedirectsStopAtTheSixth) {
    for (const int redirects : {5, 6}) {
        SCOPED_TRACE(redirects);
        ScriptedServer server;
        // All of these statuses count towards the limit of five, 304 included. With five redirects
        // the last one points to /hop4, where the 200 is served.
        const int statuses[] = {301, 302, 303, 304, 307, 302};
        for (int i = 0; i < redirects; ++i) {
            server.Enqueue(Redirect(statuses[i], "/hop" + QByteArray::number(i)));
        }
        server.Enqueue(ScriptedServer::Response(200, "OK", "done"));
        THTTPTransport transport;
        THTTPReply reply;
        const std::optional<QString> failure = FailureOf(transport, server.Url("/ws/x"), &reply);
        if (redirects == 5) {
            EXPECT_EQ(failure, std::nullopt);
            EXPECT_EQ(reply.Body, QByteArray("done"));
            EXPECT_EQ(reply.Url, server.Url("/hop4"));
        } else {
            EXPECT_EQ(failure, QStringLiteral("Maximum number of redirections (5) exceeded"));
            // The first request and five followed redirects make six. The sixth redirect is the
            // answer to the last of them and is not followed, so the 200 stays in the queue.
            EXPECT_EQ(server.RequestCount(), 6);
        }
    }
}

TEST(HTTPTransport, UncountedRedirectsAreFollowedUnderABound) {
    ScriptedServer server;
    // Five counted ones and fifteen of the other kinds are still followed.
    const int kinds[] = {300, 305, 306, 308};
    // The first five are 302 and use up the counted limit exactly. From i = 5 on the other kinds
    // take turns, beginning with kinds[1], which is 305, and they must not add to that count.
    for (int i = 0; i < THTTPTransport::kRedirectBound; ++i) {
        server.Enqueue(Redirect(i < 5 ? 302 : kinds[i % 4], "/hop"));
    }
    server.Enqueue(ScriptedServer::Response(200, "OK", "done"));
    THTTPTransport transport;
    THTTPReply reply;
    EXPECT_EQ(FailureOf(transport, server.Url("/ws/x"), &reply), std::nullopt);
    EXPECT_EQ(reply.Body, QByteArray("done"));

    ScriptedServer endless;
    // One redirect more than the bound, all of an uncounted kind, so the limit of five cannot be
    // what stops them.
    for (int i = 0; i <= THTTPTransport::kRedirectBound; ++i) {
        endless.Enqueue(Redirect(308, "/again"));
    }
    // The transport is the one that has just followed a full run of redirects, so this also shows
    // that the counts start afresh with each Get. The text quotes the wider bound instead of 5.
    EXPECT_EQ(FailureOf(transport, endless.Url("/ws/x")),
              QStringLiteral("Maximum number of redirections (%1) exceeded")
                  .arg(THTTPTransport::kRedirectBound));
}

// All cases start from /ws/sJobSMS.php?Telefone=1, whose folder is /ws/. A relative "next.php"
// becomes /ws/next.php, and a missing Location leads to /ws/ itself; the old file name and query
// are dropped in both. A blank is escaped as %20, since a raw one would split the request line.
TEST(HTTPTransport, RedirectTargets) {
    struct Case {
        const char* why;
        QByteArray location;
        QByteArray target;
    } cases[] = {
        {"another path", "/other/p.php?a=1", "GET /other/p.php?a=1 HTTP/1.1"},
        {"relative to the current folder", "next.php", "GET /ws/next.php HTTP/1.1"},
        {"no Location: the current path's folder", QByteArray(), "GET /ws/ HTTP/1.1"},
        {"a blank in the Location", "/a b", "GET /a%20b HTTP/1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScriptedServer server;
        server.Enqueue(Redirect(302, c.location));
        server.Enqueue(ScriptedServer::Response(200, "OK", "there"));
        THTTPTransport transport;
        THTTPReply reply;
        EXPECT_EQ(FailureOf(transport, server.Url("/ws/sJobSMS.php?Telefone=1"), &reply),
                  std::nullopt);
        EXPECT_EQ(reply.Body, QByteArray("there"));
        // Requests are numbered from 0, so this is the one that followed the redirect.
        EXPECT_EQ(RequestTarget(server.Request(1)), c.target);
    }
}

// The scheme is compared and reported in lower case: "FILE:/etc/passwd" is refused as "file", even
// without the double slash. The single request shows that the target was not fetched from the
// server either.
TEST(HTTPTransport, RedirectToAnotherSchemeIsRefusedByName) {
    struct Case {
        QByteArray location;
        QString scheme;
    } cases[] = {
        {"ftp://files.example/x", "ftp"},
        {"file:///etc/passwd", "file"},
        {"FILE:/etc/passwd", "file"},
        {"javascript:alert(1)", "javascript"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        ScriptedServer server;
        server.Enqueue(Redirect(302, c.location));
        THTTPTransport transport;
        EXPECT_EQ(FailureOf(transport, server.Url("/ws/x")),
                  QStringLiteral("Redirect to an unsupported scheme: ") + c.scheme);
        EXPECT_EQ(server.RequestCount(), 1);
    }
}

TEST(HTTPTransport, RedirectIsTheReplyWhenNotFollowed) {
    ScriptedServer server;
    server.Enqueue(Redirect(302, "/elsewhere"));
    THTTPTransport transport;
    THTTPGetOptions options;
    // With following switched off, a 302 is an ordinary result and not a failure: Get returns its
    // status and headers and leaves the target alone. The header is found under "location"
    // although it was sent as "Location".
    options.FollowRedirects = false;
    const THTTPReply reply = transport.Get(server.Url("/ws/x"), options);
    EXPECT_EQ(reply.StatusCode, 302);
    EXPECT_EQ(reply.Headers.Value("location"), QByteArray("/elsewhere"));
    EXPECT_EQ(server.RequestCount(), 1);
}

TEST(HTTPTransport, CookiesGoBackOnlyToTheHostThatSetThem) {
    ScriptedServer server;
    // Both names lead to the same address and port, so the host name is all that can keep the
    // cookie apart.
    const QString first = QStringLiteral("first.test:%1").arg(server.Port());
    const QString other = QStringLiteral("other.test:%1").arg(server.Port());
    // A cookie set on a redirect is sent on the next hop already.
    server.Enqueue(ScriptedServer::Response(302, "Found", "",
                                            {"Set-Cookie: sid=abc; Path=/", "Location: /ws/b"}));
    server.Enqueue(ScriptedServer::Response(200, "OK", "1"));
    server.Enqueue(ScriptedServer::Response(200, "OK", "2"));
    server.Enqueue(ScriptedServer::Response(200, "OK", "3"));

    THTTPTransport transport;
    // Each entry has the form host:port:address, which lets the made-up names reach the loopback
    // server without a name lookup.
    transport.SetResolveList(
        {first + QStringLiteral(":127.0.0.1"), other + QStringLiteral(":127.0.0.1")});
    transport.Get(QStringLiteral("http://") + first + QStringLiteral("/ws/a"), {});
    transport.Get(QStringLiteral("http://") + first + QStringLiteral("/ws/a"), {});
    transport.Get(QStringLiteral("http://") + other + QStringLiteral("/ws/a"), {});

    // Three GETs make four requests, as the first is redirected. Request 0 is /ws/a, 1 is the hop
    // to /ws/b, 2 is the second GET and 3 goes to the other host. The ASSERT comes first because
    // the checks below go by these positions.
    ASSERT_EQ(server.RequestCount(), 4);
    EXPECT_FALSE(server.Request(0).contains("Cookie:"));
    EXPECT_TRUE(server.Request(1).contains("\r\nCookie: sid=abc\r\n"));
    EXPECT_TRUE(server.Request(2).contains("\r\nCookie: sid=abc\r\n"));
    EXPECT_FALSE(server.Request(3).contains("Cookie:"));
    // Another client has cookies of its own.
    THTTPTransport stranger;
    server.Enqueue(ScriptedServer::Response(200, "OK", "4"));
    stranger.SetResolveList({first + QStringLiteral(":127.0.0.1")});
    stranger.Get(QStringLiteral("http://") + first + QStringLiteral("/ws/a"), {});
    EXPECT_FALSE(server.Request(4).contains("Cookie:"));
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
  public:
    // Only the pointer to the name is kept, so the name must outlive the object, as a string
    // literal does.
    ScopedEnv(const char* name, const QByteArray& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) {
            old_ = qgetenv(name);
        }
        qputenv(name, value);
    }
    // The environment belongs to the whole process. Without this step, later tests would send
    // their requests to a proxy that is gone.
    ~ScopedEnv() {
        if (old_) {
            qputenv(name_, *old_);
        } else {
            qunsetenv(name_);
        }
    }

  private:
    const char* name_;
    // Empty when the variable was not set before, which differs from set to an empty value: the
    // first is unset again, the second is put back.
    std::optional<QByteArray> old_;
};

TEST(HTTPTransport, ProxyComesFromTheEnvironment) {
    ScriptedServer proxy;
    proxy.Enqueue(ScriptedServer::Response(200, "OK", "via proxy"));
    // The name is in lower case because libcurl does not read HTTP_PROXY for http addresses.
    ScopedEnv httpProxy("http_proxy", proxy.Url("").toUtf8());
    // An inherited no_proxy that covers service.test would send the request around the proxy, so
    // the list is emptied.
    ScopedEnv noProxy("no_proxy", "");
    THTTPTransport transport;
    THTTPGetOptions options;
    options.Headers = {"Accept: a/b"};
    const THTTPReply reply = transport.Get(QStringLiteral("http://service.test/ws/x?T=1"), options);
    EXPECT_EQ(reply.Body, QByteArray("via proxy"));
    ASSERT_EQ(proxy.RequestCount(), 1);
    // A proxy is sent the full address, so service.test need not resolve on the client's side.
    EXPECT_EQ(RequestTarget(proxy.Request(0)),
              QByteArray("GET http://service.test/ws/x?T=1 HTTP/1.1"));
    // libcurl adds this header to requests through an HTTP proxy by default, so its absence has to
    // be arranged by the transport.
    EXPECT_FALSE(proxy.Request(0).contains("Proxy-Connection"));
}

}  // namespace
