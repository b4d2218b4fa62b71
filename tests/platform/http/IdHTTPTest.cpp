/*
 * Drives TIdHTTP over loopback connections to a ScriptedServer and compares request bytes,
 * returned texts, failures and connection counts. Replies are queued before the call that fetches
 * them, because a call returns only with its reply or its failure; Request(n) then gives the n-th
 * request received, counted from zero. The Then value says what the server does with the
 * connection after its answer, and a change in ConnectionCount shows whether the client reused
 * one. The client keeps request values, cookies and an open connection between calls, so the steps
 * of a test build on one another.
 */
#include <gtest/gtest.h>

#include "platform/core/SystemError.h"
#include "platform/http/IdException.h"
#include "platform/http/IdHTTP.h"
#include "tests/support/FailureText.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SystemCodes.h"

namespace {

using Then = ScriptedServer::Then;

// These defaults go out right after the Host line. Requests are compared as whole strings, so this
// text must match the client's to the byte.
const QByteArray kAccept =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
    "Accept-Encoding: identity\r\n";

QByteArray HostLine(const ScriptedServer& server) {
    return "Host: " + server.Host().toLatin1() + "\r\n";
}

// Extra headers are given as "Name: value" without a line end. The result is plain bytes, so a
// test can put interim replies ahead of it or stray bytes behind it.
QByteArray Ok(const QByteArray& body, const QList<QByteArray>& headers = {}) {
    return ScriptedServer::Response(200, "OK", body, headers);
}

// Request.ContentType is set once, before the PUT, and stays: the later GET and DELETE carry it
// too, while the first GET does not. Content-Length goes out with the PUT alone.
TEST(IdHTTP, SendsTheHeadersInOrderAndKeepsSetValues) {
    ScriptedServer server;
    for (int i = 0; i < 4; ++i) {
        // Numbered bodies, r0 to r3, show that each call returned the reply meant for it.
        server.Enqueue(Ok("r" + QByteArray::number(i)), Then::KeepOpen);
    }
    TIdHTTP http;
    http.Request.UserAgent = QStringLiteral("Agent/1.0");
    const QByteArray tail = HostLine(server) + kAccept + "User-Agent: Agent/1.0\r\n\r\n";

    EXPECT_EQ(http.Get(server.Url("/ws/a.php?x=1")), QStringLiteral("r0"));
    http.Request.ContentType = QStringLiteral("application/x-www-form-urlencoded");
    EXPECT_EQ(http.Put(server.Url("/ws/b.php"), "a=1&b=\xC3\xA7"), QStringLiteral("r1"));
    EXPECT_EQ(http.Get(server.Url("/ws/a.php")), QStringLiteral("r2"));
    EXPECT_EQ(http.Delete(server.Url("/ws/c.php?id=3")), QStringLiteral("r3"));

    const QByteArray contentType = "Content-Type: application/x-www-form-urlencoded\r\n";
    EXPECT_EQ(server.Request(0), "GET /ws/a.php?x=1 HTTP/1.1\r\n" + tail);
    // Content-Length counts bytes, not letters: "a=1&b=" has 6 and the UTF-8 letter after it has
    // 2, which makes 8.
    EXPECT_EQ(server.Request(1), "PUT /ws/b.php HTTP/1.1\r\n" + contentType +
                                     "Content-Length: 8\r\n" + tail + "a=1&b=\xC3\xA7");
    EXPECT_EQ(server.Request(2), "GET /ws/a.php HTTP/1.1\r\n" + contentType + tail);
    EXPECT_EQ(server.Request(3), "DELETE /ws/c.php?id=3 HTTP/1.1\r\n" + contentType + tail);
    EXPECT_EQ(server.ConnectionCount(), 1) << "one kept-alive connection serves all four";
    EXPECT_EQ(http.ResponseCode(), 200);
}

// The connections in turn: the first GET opens the first, the POST opens the second, and its
// keep-alive reply lets the next GET use that one. The empty POST opens the third, whose reply
// does not offer keep-alive, so the last GET opens the fourth. A POST sent as HTTP/1.0 keeps its
// connection only when the reply says so, while an HTTP/1.1 GET keeps it by default.
TEST(IdHTTP, PostGoesAsHttp10OnAConnectionOfItsOwn) {
    ScriptedServer server;
    server.Enqueue(Ok("get"), Then::KeepOpen);
    // The capitals and the trailing space check that the value is trimmed and compared without
    // regard to case.
    server.Enqueue(Ok("post", {"Connection: Keep-Alive "}), Then::KeepOpen);
    server.Enqueue(Ok("after"), Then::KeepOpen);
    server.Enqueue(Ok("empty post"), Then::KeepOpen);  // no keep-alive: the client closes
    server.Enqueue(Ok("last"), Then::KeepOpen);
    TIdHTTP http;

    http.Get(server.Url("/ws/g"));
    EXPECT_EQ(http.Post(server.Url("/ws/p"), {QStringLiteral("a=1 2"), QStringLiteral("b=x&y")}),
              QStringLiteral("post"));
    EXPECT_EQ(server.ConnectionCount(), 2) << "the open connection is not used for a POST";
    http.Get(server.Url("/ws/g"));
    EXPECT_EQ(server.ConnectionCount(), 2) << "the POST's connection was kept alive";
    http.Post(server.Url("/ws/p"), {});
    http.Get(server.Url("/ws/g"));
    EXPECT_EQ(server.ConnectionCount(), 4);

    // The Connection and Content-Type lines of a POST stay in force afterwards: the GET that
    // follows is expected to send both.
    const QByteArray head =
        "Connection: keep-alive\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n";
    const QByteArray tail = HostLine(server) + kAccept + "\r\n";
    // Each field becomes one pair, and only its value changes: the space turns into "+" and the
    // "&" into "%26", while the "=" after the name stays. "a=1+2" is 5 bytes, the joining "&" 1
    // and "b=x%26y" 7, hence 13.
    EXPECT_EQ(server.Request(1),
              "POST /ws/p HTTP/1.0\r\n" + head + "Content-Length: 13\r\n" + tail + "a=1+2&b=x%26y");
    EXPECT_EQ(server.Request(2), "GET /ws/g HTTP/1.1\r\n" + head + tail);
    EXPECT_EQ(server.Request(3), "POST /ws/p HTTP/1.0\r\n" + head + "Content-Length: 0\r\n" + tail);
}

// Backslashes become slashes in the path but stay in the query. In these cases a "#" starts a
// fragment only when no "?" comes after it, so "/ws/a#b?c=1" goes out whole and "/ws/a#b?c=1#d"
// loses just "#d". A character outside ASCII is sent as one "?" however many UTF-8 bytes it has,
// and a missing path becomes "/".
TEST(IdHTTP, SendsTheAddressAsWrittenUpToAFragmentInItsQuery) {
    ScriptedServer server;
    struct Case {
        QString path;
        QByteArray target;
    } cases[] = {
        {QStringLiteral("\\ws\\a.php?q=\\1#frag"), "/ws/a.php?q=\\1"},
        {QStringLiteral("/ws/x#y"), "/ws/x"},
        {QStringLiteral("/ws/a#b?c=1"), "/ws/a#b?c=1"},
        {QStringLiteral("/ws/a#b?c=1#d"), "/ws/a#b?c=1"},
        {QString::fromUtf8("/ws/ação.php?n=€"), "/ws/a??o.php?n=?"},
        {QStringLiteral("?only"), "/?only"},
        {QString(), "/"},
    };
    TIdHTTP http;
    for (int i = 0; i < std::ssize(cases); ++i) {
        server.Enqueue(Ok({}), Then::KeepOpen);
        http.Get(server.Url(cases[i].path));
        // Request i belongs to case i only because every pass sends exactly one request.
        EXPECT_TRUE(server.Request(i).startsWith("GET " + cases[i].target + " HTTP/1.1\r\n"))
            << server.Request(i).toStdString();
    }
}

// A line end inside the address or a header value would end its line early and turn the rest into
// a header of its own. The check comes before connecting, which is why the server must have seen
// no connection at all.
TEST(IdHTTP, RefusesControlCharactersBeforeSendingAnything) {
    ScriptedServer server;
    TIdHTTP http;
    const QString targets[] = {
        QStringLiteral("/ws/a.php?x=1\r\nX-Injected: 1"),
        QStringLiteral("/ws/a.php?x=\n"),
        QStringLiteral("/ws/a\t.php"),
        QStringLiteral("/ws/a.php?x=\x7F"),
    };
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        const auto failure = FailureText<EIdException>([&] { http.Get(server.Url(target)); });
        // Leaves the test when nothing was thrown, because the next check reads through failure.
        ASSERT_TRUE(failure) << "sent";
        EXPECT_TRUE(failure->contains(QStringLiteral("control character")))
            << failure->toStdString();
    }
    http.Request.UserAgent = QStringLiteral("Agent\r\nX-Injected: 1");
    EXPECT_THROW(http.Get(server.Url("/ws/a.php")), EIdException);
    EXPECT_EQ(server.ConnectionCount(), 0);

    // The value set above stays in the client and would make this request fail too. The line end
    // in the next address stands after the "#", so the fragment has to be cut before the check for
    // control characters.
    http.Request.UserAgent.clear();
    server.Enqueue(Ok("fine"));
    EXPECT_EQ(http.Get(server.Url("/ws/a.php?x=1#\r\n")), QStringLiteral("fine"))
        << "what follows the fragment mark is never sent";
}

// A body cut short by the close is still a success: 50 bytes are announced, "half" arrives, and
// Get returns it without a failure. The JSON case names no charset, and its bytes have to be read
// as UTF-8.
TEST(IdHTTP, SuccessRepliesReturnTheirBody) {
    ScriptedServer server;
    TIdHTTP http;
    struct Case {
        const char* why;
        QByteArray reply;
        // A reply that does not mark its own end needs Close here, or Get would go on waiting for
        // the rest.
        Then then;
        int code;
        QString text;
    } cases[] = {
        {"204 has no body", "HTTP/1.1 204 No Content\r\n\r\n", Then::KeepOpen, 204, ""},
        {"100 then the real reply",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecond",
         Then::KeepOpen, 200, "second"},
        {"interim replies other than 100 are passed over too",
         "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </ws/a.css>\r\n\r\n"
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfinal",
         Then::KeepOpen, 200, "final"},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nchun\r\n3\r\nked\r\n0\r\n"
         "X-Checksum: 7\r\n\r\n",
         Then::KeepOpen, 200, "chunked"},
        {"ended by the close", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nto the end",
         Then::Close, 200, "to the end"},
        {"cut short by the close", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nhalf", Then::Close,
         200, "half"},
        {"2xx other than 200", "HTTP/1.1 202 Accepted\r\nContent-Length: 2\r\n\r\nok", Then::Close,
         202, "ok"},
        {"JSON as UTF-8",
         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n\"ma\xC3\xA7\xC3\xA3\"",
         Then::Close, 200, QString::fromUtf8("\"maçã\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        server.Enqueue(c.reply, c.then);
        EXPECT_EQ(http.Get(server.Url("/ws/s")), c.text);
        EXPECT_EQ(http.ResponseCode(), c.code);
    }
    bool trailerSeen = false;
    // Index 3 is the chunked reply with the X-Checksum trailer; a case added ahead of it shifts
    // the index.
    server.Enqueue(cases[3].reply);
    http.Get(server.Url("/ws/s"));
    for (const THeaderField& header : http.Response().RawHeaders) {
        trailerSeen = trailerSeen || (header.name == "X-Checksum" && header.value == "7");
    }
    EXPECT_TRUE(trailerSeen) << "trailers join the reply's headers";
}

// The message is the status line byte for byte, double and trailing spaces included, read as
// Latin-1: the two UTF-8 bytes in the 404 line become two characters. The body is decoded on its
// own, so the JSON one is still UTF-8, and it is found in ErrorMessage. A status line without a
// number gives the code -1. The body has to be read before the exception is thrown, otherwise its
// bytes would stand in the way of the next reply on the same connection.
TEST(IdHTTP, OtherStatusesFailWithTheStatusLineAsReceived) {
    ScriptedServer server;
    TIdHTTP http;
    struct Case {
        QByteArray reply;
        QString message;
        int code;
        QString body;
    } cases[] = {
        {"HTTP/1.1 302 Found\r\nLocation: /ws/elsewhere\r\nContent-Length: 5\r\n\r\nmoved",
         "HTTP/1.1 302 Found", 302, "moved"},
        {"HTTP/1.1 404 N\xC3\xA3o encontrado\r\nContent-Type: application/json\r\n"
         "Content-Length: 10\r\n\r\n{\"e\":\"\xC3\xA9\"}",
         QString::fromLatin1("HTTP/1.1 404 N\xC3\xA3o encontrado"), 404,
         QString::fromUtf8("{\"e\":\"é\"}")},
        {"HTTP/1.1 500  Internal  Error \r\nContent-Length: 0\r\n\r\n",
         "HTTP/1.1 500  Internal  Error ", 500, ""},
        {"HTTP/1.1 304 Not Modified\r\n\r\n", "HTTP/1.1 304 Not Modified", 304, ""},
        {"HTTP/1.1 101 Switching\r\n\r\n", "HTTP/1.1 101 Switching", 101, ""},
        {"HTTP/1.1 OK\r\nContent-Length: 1\r\n\r\nx", "HTTP/1.1 OK", -1, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.left(30).toStdString());
        server.Enqueue(c.reply, Then::KeepOpen);
        const auto failure =
            ThrownBy<EIdHTTPProtocolException>([&] { http.Get(server.Url("/ws/s")); });
        ASSERT_TRUE(failure) << "no failure";
        EXPECT_EQ(failure->Message(), c.message);
        EXPECT_EQ(failure->ErrorCode(), c.code);
        EXPECT_EQ(failure->ErrorMessage(), c.body);
        EXPECT_EQ(http.ResponseCode(), c.code);
    }
    EXPECT_EQ(server.RequestCount(), std::ssize(cases)) << "the redirect was not followed";
    EXPECT_EQ(server.ConnectionCount(), 1)
        << "a fully read error reply leaves the connection usable";
}

TEST(IdHTTP, TransportFailuresLeaveTheClientUsable) {
    ScriptedServer server;
    TIdHTTP http;
    RefusingPort dead;
    // A code of 0 means that the number is not fixed by the test, so only the start and the end of
    // the message are compared. ASSERT_TRUE returns from the lambda alone; the test goes on with
    // its next step.
    const auto expectSocketError = [&](const QString& url, int code, const QString& text) {
        const auto failure = ThrownBy<EIdSocketError>([&] { http.Get(url); });
        ASSERT_TRUE(failure) << "no failure";
        if (code != 0) {
            EXPECT_EQ(failure->LastError(), code);
            EXPECT_EQ(failure->Message(),
                      QStringLiteral("Socket Error # %1\r\n%2").arg(code).arg(text));
        } else {
            EXPECT_TRUE(failure->Message().startsWith(QStringLiteral("Socket Error # ")));
            EXPECT_TRUE(failure->Message().endsWith(QStringLiteral("\r\n") + text))
                << failure->what();
        }
    };

    expectSocketError(QStringLiteral("http://127.0.0.1:%1/ws/").arg(dead.Port()), kRefusedCode,
                      QStringLiteral("Connection refused."));
    // The top-level name "invalid" is reserved and does not resolve, so the lookup itself has to
    // fail.
    expectSocketError(QStringLiteral("http://no-such-host.invalid/ws/"), 0,
                      QStringLiteral("Host not found."));

    // This is the client's first connection to the server, so the close is reported at once. On a
    // kept connection the GET would be sent again.
    server.EnqueueNoReply(Then::Close);
    EXPECT_EQ(FailureText<EIdConnClosedGracefully>([&] { http.Get(server.Url("/ws/")); }),
              QStringLiteral("Connection Closed Gracefully."));

    // A header line of 20,000 characters on a connection the server keeps
    // open: the rest of that reply must never be read as the next one.
    server.Enqueue(Ok("unread", {"X-Long: " + QByteArray(20000, 'a')}), Then::KeepOpen);
    EXPECT_EQ(FailureText<EIdReadLnMaxLineLengthExceeded>([&] { http.Get(server.Url("/ws/")); }),
              QStringLiteral("Max line length exceeded."));
    // Taken after the failed call, so the one connection added below is that of the recovering
    // Get.
    const int before = server.ConnectionCount();
    server.Enqueue(Ok("recovered"));
    EXPECT_EQ(http.Get(server.Url("/ws/")), QStringLiteral("recovered"));
    EXPECT_EQ(server.ConnectionCount(), before + 1);
}

// A reset is told apart from an orderly close: it arrives as EIdSocketError with the system's
// code, where a close without a reply gives EIdConnClosedGracefully.
TEST(IdHTTP, AResetIsASocketErrorAndLeavesTheClientUsable) {
    SMSJOBS_NEED_RESETS_SEEN();
    ScriptedServer server;
    TIdHTTP http;
    // The request must be the first on a new connection. On a kept one the client would send the
    // GET again and the reset would not reach the caller.
    server.EnqueueNoReply(Then::Reset);
    const auto failure = ThrownBy<EIdSocketError>([&] { http.Get(server.Url("/ws/")); });
    ASSERT_TRUE(failure) << "no failure";
    EXPECT_EQ(failure->LastError(), kResetCode);
    EXPECT_EQ(failure->Message(), ResetSocketErrorMessage());
    server.Enqueue(Ok("after"));
    EXPECT_EQ(http.Get(server.Url("/ws/")), QStringLiteral("after"));
}

// Each reply passes its limit clearly: manyLines has 52 lines against 4, the X-Big reply has at
// least 15 + 197 = 212 bytes against 200, three interim replies stand against 2, and bodies of 101
// bytes against 100. After such a failure the rest of the reply may still be on its way, so the
// connection has to be closed and the next Get must open another.
TEST(IdHTTP, AReplyPastALimitOrCutInItsHeadersFailsAndClosesTheConnection) {
    ScriptedServer server;
    TIdHTTP http;
    http.Limits.Reply.MaxHeaderLines = 4;
    http.Limits.Reply.MaxHeaderBytes = 200;
    http.Limits.Reply.MaxInterimReplies = 2;
    http.Limits.Reply.MaxBodyBytes = 100;
    QByteArray manyLines = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 50; ++i) {
        manyLines += "X-Line: " + QByteArray::number(i) + "\r\n";
    }
    manyLines += "Content-Length: 0\r\n\r\n";
    struct Case {
        QByteArray reply;
        Then then;
        QString message;
    } cases[] = {
        {manyLines, Then::KeepOpen, QStringLiteral("Reply headers too large: more than 4 lines.")},
        {Ok("x", {"X-Big: " + QByteArray(190, 'b')}), Then::KeepOpen,
         QStringLiteral("Reply headers too large: more than 200 bytes.")},
        {QByteArray("HTTP/1.1 103 Early Hints\r\n\r\n").repeated(3) + Ok("late"), Then::KeepOpen,
         QStringLiteral("Too many interim replies: more than 2.")},
        {Ok(QByteArray(101, 'j')), Then::KeepOpen,
         QStringLiteral("Reply too large: more than 100 bytes.")},
        {ScriptedServer::Response(200, "OK", QByteArray(101, 'j'), {}, false), Then::Close,
         QStringLiteral("Reply too large: more than 100 bytes.")},
        // The server died after its status line: no reply, not an empty one.
        {"HTTP/1.1 200 OK\r\n", Then::Close, QStringLiteral("Connection Closed Gracefully.")},
        {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Le", Then::Close,
         QStringLiteral("Connection Closed Gracefully.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // From the second case on, this request uses the connection that "next" left open. The two
        // replies cut in their headers are still reported and not asked for again, because some
        // bytes of them had come.
        server.Enqueue(c.reply, c.then);
        EXPECT_EQ(FailureText<EIdException>([&] { http.Get(server.Url("/ws/")); }), c.message);
        EXPECT_FALSE(http.Connected());
        const int before = server.ConnectionCount();
        server.Enqueue(Ok("next"), Then::KeepOpen);
        EXPECT_EQ(http.Get(server.Url("/ws/")), QStringLiteral("next"));
        EXPECT_EQ(server.ConnectionCount(), before + 1);
    }
}

TEST(IdHTTP, ReusesAConnectionOnlyWhileItIsSound) {
    ScriptedServer server;
    TIdHTTP http;
    // Returns how many connections the request after this reply had to open: 0 when the old one
    // was reused, 1 when it was given up. The count is taken between the two calls, so a
    // connection opened for the first does not enter it. The checks inside are EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    const auto connectionsFor = [&](const QByteArray& reply, Then then) {
        server.Enqueue(reply, then);
        // Whether this one fails or not, only the next one's connection counts.
        (void)ThrownBy<EIdException>([&] { http.Get(server.Url("/ws/")); });
        server.Enqueue(Ok("next"), Then::KeepOpen);
        const int before = server.ConnectionCount();
        EXPECT_EQ(http.Get(server.Url("/ws/")), QStringLiteral("next"));
        return server.ConnectionCount() - before;
    };

    EXPECT_EQ(connectionsFor(Ok("a"), Then::KeepOpen), 0);
    // The double space and the capitals check that "close" is recognised after trimming and in any
    // case.
    EXPECT_EQ(connectionsFor(Ok("a", {"Connection:  CLOSE"}), Then::KeepOpen), 1);
    // Left on the connection, the extra status line would be read as the start of the next reply.
    EXPECT_EQ(connectionsFor(Ok("a") + "HTTP/1.1 200 OK\r\n", Then::KeepOpen), 1)
        << "bytes beyond the reply";
    EXPECT_EQ(connectionsFor("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
                             Then::KeepOpen),
              1)
        << "a body that failed half-way";

    // The server drops the idle connection after a reply that allowed
    // keeping it: the next call notices and opens a new one.
    server.Enqueue(Ok("a"), Then::Close);
    http.Get(server.Url("/ws/"));
    // Without this wait the next Get could run its idle check before the server's close has
    // happened, and the test would then go down the path of a resend instead.
    ASSERT_TRUE(server.WaitForClosedConnections(server.ConnectionCount()));
    server.Enqueue(Ok("next"));
    EXPECT_EQ(http.Get(server.Url("/ws/")), QStringLiteral("next"));
}

// The resend covers one situation: a GET on a connection kept from an earlier exchange that ends
// before any byte of a reply. The connection may simply have gone stale there, and a GET can be
// repeated without changing its effect.
TEST(IdHTTP, ResendsOnlyWhatAKeptConnectionDroppedUnanswered) {
    ScriptedServer server;
    TIdHTTP http;
    // The server closes or resets the kept connection under the next request,
    // after the client's idle check: that request goes once more.
    for (Then drop : {Then::Close, Then::Reset}) {
        server.Enqueue(Ok("kept"), Then::KeepOpen);
        http.Get(server.Url("/ws/"));
        // The server receives the request and drops the connection without a word. The second copy
        // gets "resent", so one Get makes two requests.
        server.EnqueueNoReply(drop);
        server.Enqueue(Ok("resent"), Then::KeepOpen);
        const int requests = server.RequestCount();
        EXPECT_EQ(http.Get(server.Url("/ws/")), QStringLiteral("resent"));
        EXPECT_EQ(server.RequestCount(), requests + 2);
        // Drops the connection left open by "resent", so that the next round starts with one of
        // its own.
        http.Disconnect();
    }
    // Once any byte of a reply has come, nothing is sent again.
    server.Enqueue(Ok("kept"), Then::KeepOpen);
    http.Get(server.Url("/ws/"));
    // An interim reply is enough to rule out a resend: it shows that the server has seen the
    // request, though the final reply is still to come.
    server.Enqueue("HTTP/1.1 100 Continue\r\n\r\n", Then::Close);
    const int requests = server.RequestCount();
    EXPECT_THROW(http.Get(server.Url("/ws/")), EIdConnClosedGracefully);
    EXPECT_EQ(server.RequestCount(), requests + 1);
}

// A request on the connection a "kept" exchange left open (or on a new one,
// when keptConnection is false), which the server answers as the case says.
struct ResendCase {
    struct Answer {
        QByteArray reply;  // null: no reply at all
        Then then;
    };
    const char* why;
    bool post;
    bool keptConnection;
    // One answer for each request expected, in order. A surplus one would stay in the queue and be
    // given to the "kept" request of the next case.
    QList<Answer> answers;
    // Text of the failure the caller sees; after a resend it is that of the second attempt.
    QString failure;
    // Requests the server receives for the one call under test, with the resend counted.
    int requests;
    // Connections opened during that call. A POST adds one even after a kept exchange, as it does
    // not use the open connection.
    int newConnections;
};

// Runs one case on a client that may have served others. The "kept" exchange comes first in any
// event; for a case without a kept connection it is simply disconnected again, so the tested call
// has to open a new one. Both counts are taken after that and cover the tested call alone. The
// closing check that the client is disconnected also means that the next case does not start on a
// used connection.
void ExpectFailureAndResends(ScriptedServer& server, TIdHTTP& http, const ResendCase& c) {
    SCOPED_TRACE(c.why);
    server.Enqueue(Ok("kept"), Then::KeepOpen);
    http.Get(server.Url("/ws/"));
    if (!c.keptConnection) {
        http.Disconnect();
    }
    for (const ResendCase::Answer& answer : c.answers) {
        // Null and empty differ for QByteArray: the {} in a case is null and sends nothing, while
        // "" would be queued as a reply of no bytes.
        if (answer.reply.isNull()) {
            server.EnqueueNoReply(answer.then);
        } else {
            server.Enqueue(answer.reply, answer.then);
        }
    }
    const int requests = server.RequestCount();
    const int connections = server.ConnectionCount();
    EXPECT_EQ(FailureText<EIdException>([&] {
                  if (c.post) {
                      http.Post(server.Url("/ws/"), {QStringLiteral("a=1")});
                  } else {
                      http.Get(server.Url("/ws/"));
                  }
              }),
              c.failure);
    EXPECT_EQ(server.RequestCount() - requests, c.requests);
    EXPECT_EQ(server.ConnectionCount() - connections, c.newConnections);
    EXPECT_FALSE(http.Connected());
}

const QString kClosedText = QStringLiteral("Connection Closed Gracefully.");

// In the first case the reset on the kept connection leads to a second request on a new one; its
// close is then final, which gives 2 requests, 1 new connection and the text of the close, not of
// the reset. In the second, "HTTP/1.1 2" is already part of a reply, so there is 1 request and no
// new connection. In the third, the connection was new, so its loss cannot be put down to having
// been idle.
TEST(IdHTTP, NeverResendsARequestTheServerMayHaveTakenUp) {
    ScriptedServer server;
    TIdHTTP http;
    const ResendCase cases[] = {
        {"dropped again on the new connection: one resend only",
         false,
         true,
         {{{}, Then::Reset}, {{}, Then::Close}},
         kClosedText,
         2,
         1},
        {"half a status line came first",
         false,
         true,
         {{"HTTP/1.1 2", Then::Close}},
         kClosedText,
         1,
         0},
        {"a request on a new connection is not resent",
         false,
         false,
         {{{}, Then::Close}},
         kClosedText,
         1,
         1},
    };
    for (const ResendCase& c : cases) {
        ExpectFailureAndResends(server, http, c);
    }
}

// A POST may have taken effect before the reset, and sending it twice could do its work twice. The
// kept connection makes no difference, since the POST opens another: 1 request, 1 new connection,
// and the reset itself is what the caller sees.
TEST(IdHTTP, APostIsNotResentAfterAReset) {
    SMSJOBS_NEED_RESETS_SEEN();
    ScriptedServer server;
    TIdHTTP http;
    ExpectFailureAndResends(server, http,
                            {"a POST, on a connection of its own, is not resent",
                             true,
                             true,
                             {{{}, Then::Reset}},
                             ResetSocketErrorMessage(),
                             1,
                             1});
}

// Cookies are also taken from a reply that fails: Get throws on the 403, yet sid goes out with the
// next request. The scoped cookie stays behind because /ws/a does not lie under its path /other.
TEST(IdHTTP, CookiesGoBackOnlyWhereTheyMatch) {
    ScriptedServer server;
    TIdHTTP http;
    server.Enqueue(ScriptedServer::Response(
                       403, "Forbidden", "",
                       {"Set-Cookie: sid=abc; Path=/", "Set-Cookie: scoped=1; Path=/other"}),
                   Then::KeepOpen);
    EXPECT_THROW(http.Get(server.Url("/ws/login")), EIdHTTPProtocolException);

    server.Enqueue(Ok("same host"), Then::KeepOpen);
    http.Get(server.Url("/ws/a"));
    // Matching the end of the request shows that Cookie is the last header and that sid is alone
    // in it.
    EXPECT_TRUE(server.Request(1).endsWith("\r\nCookie: sid=abc\r\n\r\n"))
        << server.Request(1).toStdString();

    server.Enqueue(Ok("other host"));
    // The same server and port under another host name: cookies go by the name in the address, not
    // by the machine it leads to.
    http.Get(QStringLiteral("http://localhost:%1/ws/a").arg(server.Port()));
    EXPECT_FALSE(server.Request(2).contains("Cookie")) << server.Request(2).toStdString();
}

// The module path leads nowhere, so any attempt to open the store fails. The first Get passing
// therefore shows that the store is left alone until a Set-Cookie arrives, and that a wrong path
// is not noticed before then.
TEST(IdHTTP, TheCookieStoreIsOpenedOnlyForACookieAndItsAbsenceIsAClearError) {
    ScriptedServer server;
    TIdHTTP http;
    // In the program's folder, so that it is a full path on every system.
    http.CookieModule = "$ORIGIN/nonexistent/libsmsjobs_cookies.so";
    server.Enqueue(Ok("no cookie"), Then::KeepOpen);
    EXPECT_EQ(http.Get(server.Url("/ws/a")), QStringLiteral("no cookie"))
        << "a server that sets no cookie never needs the store";

    // The reply itself is a 200, but the call still fails: a cookie that cannot be stored is
    // reported to the caller and not dropped in silence.
    server.Enqueue(Ok("cookie", {"Set-Cookie: sid=1"}));
    EXPECT_EQ(FailureText<EIdException>([&] { http.Get(server.Url("/ws/a")); }),
              QStringLiteral("Error opening cookie store: (%1) %2")
                  .arg(kMissingLibraryCode)
                  .arg(SystemErrorText(kMissingLibraryCode)));
}

// Uses the address and "localhost" as two cookie domains on one server. The limits are 3 cookies
// for a domain, 4 in total and 40 bytes for one cookie; the steps share the store, so each
// expected string depends on those before it.
TEST(IdHTTP, CookiesStayWithinTheirBoundsAndNeverBreakARequest) {
    ScriptedServer server;
    TIdHTTP http;
    http.Limits.Cookies.MaxPerDomain = 3;
    http.Limits.Cookies.MaxTotal = 4;
    http.Limits.Cookies.MaxBytesPerCookie = 40;
    const QString local = QStringLiteral("http://localhost:%1/ws/").arg(server.Port());
    // Makes two requests to url: the reply to the first sets the cookies, and the second shows
    // what the client sends back. Returns the value of its Cookie line, or an empty array when
    // there is none.
    const auto cookieSent = [&](const QString& url, const QList<QByteArray>& setCookies) {
        QList<QByteArray> headers;
        for (const QByteArray& setCookie : setCookies) {
            headers.append("Set-Cookie: " + setCookie);
        }
        server.Enqueue(Ok("set", headers), Then::KeepOpen);
        http.Get(url);
        server.Enqueue(Ok("sent"), Then::KeepOpen);
        EXPECT_EQ(http.Get(url), QStringLiteral("sent"));
        const QByteArray request = server.Request(server.RequestCount() - 1);
        // The text searched for is 10 characters long, so the value starts at at + 10. The search
        // for its end starts at at + 2, past the "\r" that opens the match; from at itself it
        // would find that one.
        const qsizetype at = request.indexOf("\r\nCookie: ");
        return at < 0 ? QByteArray()
                      : request.mid(at + 10, request.indexOf('\r', at + 2) - at - 10);
    };

    // Storing c4 makes four for this domain, so c1 goes. "big=" with 38 letters is 42 bytes
    // against 40. A tab counts as a control character as well, and the tail of a numeric address
    // is not a parent domain as it would be for a name.
    EXPECT_EQ(
        cookieSent(server.Url("/ws/"),
                   {"c1=1", "c2=2", "c3=3", "c4=4", "big=" + QByteArray(38, 'b'), "ctl=a\x01z",
                    "tab=a\tz", "del=a\x7Fz", "ip=1; Domain=.0.0.1", "ip2=1; Domain=0.0.1"}),
        "c2=2; c3=3; c4=4")
        << "the oldest of the domain go; too large, control characters and a parent "
           "domain of an address never stored";
    // Setting c2 again moves it behind c4, which leaves c3 as the oldest; adding self makes four
    // again, so c3 goes and c4, c2, self remain.
    EXPECT_EQ(cookieSent(server.Url("/ws/"), {"c2=again", "self=1; Domain=127.0.0.1"}),
              "c4=4; c2=again; self=1")
        << "set again, a cookie is the newest; the address itself as domain is the address";
    // The address holds three cookies. l1 brings the total to 4 and l2 to 5, so the oldest of all,
    // c4, has to go although it belongs to the other domain.
    EXPECT_EQ(cookieSent(local, {"l1=1", "l2=2"}), "l1=1; l2=2");
    // Sets nothing and only looks at what is left for the address after c4 went.
    EXPECT_EQ(cookieSent(server.Url("/ws/"), {}), "c2=again; self=1")
        << "past the total, the oldest of all went";
}

}  // namespace
