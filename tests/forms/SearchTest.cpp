// The main window's search, driven as the operator drives it: type the phone
// number, click "Pesquisar", then look at what went on the wire, what the grid
// shows and what the error box says.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "app/Application.h"
#include "forms/Pesquisar.h"
#include "platform/core/SystemError.h"
#include "platform/data/FDMemTable.h"
#include "platform/rest/RESTClient.h"
#include "platform/widgets/DBGrid.h"
#include "service/JobService.h"
#include "tests/forms/WindowDriver.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReferenceService.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SystemCodes.h"
#include "tests/support/TlsPeer.h"

namespace {

using Then = ScriptedServer::Then;

// Both rows carry an accented letter and differ in idjob and status, so swapped rows, mixed
// columns and wrong decoding all show in a comparison.
const QByteArray kTwoJobs =
    R"({"rs":[{"idjob":"1","telefone":"5511","mensagem":"Olá","status":"E"},)"
    R"({"idjob":"2","telefone":"5511","mensagem":"Até já","status":"P"}]})";
// The same two jobs as the grid shows them. Keep it in step with the reply above, since many tests
// compare against it.
const Grid kTwoJobsGrid = {{"1", "5511", "Olá", "E"}, {"2", "5511", "Até já", "P"}};

// The service's replies name their charset here.
QByteArray Json(const QByteArray& body, int status = 200, const QByteArray& reason = "OK") {
    return JsonReply(body, status, reason, "utf-8");
}

// Writes the high byte of each UTF-16 unit first, so "ç" (U+00E7) becomes 00 E7. A character
// beyond U+FFFF goes out as its two surrogates. No byte order mark is added: the caller puts
// U+FEFF in the text, which becomes FE FF.
QByteArray Utf16BigEndian(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() >> 8));
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return bytes;
}

// Cuts a recorded request before its first line break, leaving method, target and version.
QByteArray RequestLine(const QByteArray& request) {
    return request.left(request.indexOf("\r\n"));
}

// The main window's columns are fixed: these titles are expected even for replies that lack some
// of the members or have no jobs.
const QStringList kJobTitles{"idjob", "telefone", "mensagem", "status"};

// The text expected when the connection ends or is reset before a complete reply head has arrived.
const QString kNoReply =
    QStringLiteral("REST request failed: Execution of request terminated with unknown error.");

// The window has loaded the server's first reply (two jobs) and the operator
// moves to the second row; the next search meets whatever the server has
// queued after it and fails with this error. The rows and the current row
// stay, and the window goes on working.
void ExpectFailedSearchKeepsTheRows(ScriptedServer& server, SearchWindow& window,
                                    const QString& error) {
    window.Search(QStringLiteral("5511"));
    ASSERT_EQ(window.Cells(), kTwoJobsGrid);
    // A fresh load puts the cursor on row 1, so standing on row 2 tells rows that were kept from
    // rows that were loaded again.
    window.form->FDMemTable1->Next();

    window.Search(QStringLiteral("5512"));
    // The list holds errors since the window was built, so a single entry also shows that the
    // first search reported none.
    EXPECT_EQ(window.errors, QStringList{error});
    EXPECT_EQ(window.Cells(), kTwoJobsGrid);
    EXPECT_EQ(window.form->FDMemTable1->RecNo(), 2) << "the current row stays too";

    // The window stays usable: the next search goes out at once.
    server.Enqueue(Json(R"({"rs":[]})"));
    // This search must meet the empty array just queued. The failing search therefore has to use
    // up the replies its caller queued for it, or a leftover would be served here.
    window.Search(QStringLiteral("5513"));
    // Still one error, the earlier one: the third search added none. The grid is now empty, which
    // proves that its reply was loaded and the old rows were not simply kept.
    EXPECT_EQ(window.errors.size(), 1);
    EXPECT_EQ(window.Cells(), Grid{});
}

TEST(Search, SendsOneGetAndShowsTheJobs) {
    ScriptedServer server;
    server.Enqueue(Json(kTwoJobs));
    SearchWindow window(server.Host());
    EXPECT_EQ(window.Cells(), Grid{}) << "nothing before the first search";

    window.Search(QStringLiteral("tel +55"));

    ASSERT_EQ(server.RequestCount(), 1);
    // The request is compared byte for byte, so the order of the headers, their spacing and the
    // comma that ends Accept are part of the expectation. The blank in the phone text becomes %20
    // and the plus %2B.
    EXPECT_EQ(server.Request(0),
              "GET /ws/sJobSMS.php?Telefone=tel%20%2B55 HTTP/1.1\r\n"
              "Host: " +
                  server.Host().toUtf8() +
                  "\r\n"
                  "User-Agent: smsjobs-RESTClient/1.0\r\n"
                  "Accept: application/json, text/plain; q=0.9, text/html;q=0.8,\r\n"
                  "Accept-Charset: UTF-8, *;q=0.8\r\n"
                  "\r\n");
    EXPECT_EQ(window.Titles(), kJobTitles);
    EXPECT_EQ(window.Cells(), kTwoJobsGrid);
    EXPECT_EQ(window.form->FDMemTable1->RecNo(), 1);
    EXPECT_TRUE(window.errors.isEmpty());
}

// The encoding's own cases are in UrlEncodingTest (SendsOneGetAndShowsTheJobs
// shows a blank and a "+" going through it); here, the field as typed: an
// empty one still searches, blanks are neither trimmed nor folded.
TEST(Search, PhoneTextIsSentAsTyped) {
    // The second case turns two leading blanks, one inner and one trailing into four %20, so a
    // trim or a fold would change the line.
    struct Case {
        QString phone;
        QByteArray requestLine;
    } cases[] = {
        {QString(), "GET /ws/sJobSMS.php?Telefone= HTTP/1.1"},
        {QStringLiteral("  11 9 "), "GET /ws/sJobSMS.php?Telefone=%20%2011%209%20 HTTP/1.1"},
    };
    ScriptedServer server;
    SearchWindow window(server.Host());
    // Each search sends one request, so request i belongs to case i.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].phone.toStdString());
        server.Enqueue(Json(R"({"rs":[]})"));
        window.Search(cases[i].phone);
        EXPECT_EQ(RequestLine(server.Request(i)), cases[i].requestLine);
    }
    EXPECT_TRUE(window.errors.isEmpty());
}

TEST(Search, RepliesThatFillOrEmptyTheGrid) {
    // The replies are what the second search meets, in order; a redirect case needs one for each
    // hop plus the final one. The grid is the state after that search.
    struct Case {
        const char* why;
        std::vector<QByteArray> replies;
        // Malformed UTF-8 costs one replacement character per bad byte here: C3 before "(" gives
        // one, and the cut-off pair E2 82 gives two. In the last case "Status" does not fill the
        // status column, because member names are matched by case; 12 and true become "12" and
        // "True", null becomes an empty cell, and a nested object shows as its JSON text.
        Grid grid;
    } cases[] = {
        {"302 to another path is followed",
         {ScriptedServer::Response(302, "Found", "", {"Location: /v2/jobs.php"}), Json(kTwoJobs)},
         kTwoJobsGrid},
        {"five redirects in a row still succeed",
         {ScriptedServer::Response(301, "Moved", "", {"Location: /a"}),
          ScriptedServer::Response(302, "Found", "", {"Location: /b"}),
          ScriptedServer::Response(303, "See Other", "", {"Location: /c"}),
          ScriptedServer::Response(307, "Temporary Redirect", "", {"Location: /d"}),
          ScriptedServer::Response(302, "Found", "", {"Location: /e"}), Json(kTwoJobs)},
         kTwoJobsGrid},
        {"500 with a job reply is a job reply",
         {Json(kTwoJobs, 500, "Internal Server Error")},
         kTwoJobsGrid},
        {"empty array", {Json(R"({"rs":[]})")}, {}},
        {"empty body", {ScriptedServer::Response(200, "OK", "")}, {}},
        {"ISO-8859-1 named by the reply",
         {ScriptedServer::Response(200, "OK", "{\"rs\":[{\"mensagem\":\"a\xe7\xe3o\"}]}",
                                   {"Content-Type: application/json; charset=ISO-8859-1"})},
         {{"", "", "ação", ""}}},
        {"UTF-8 without a charset and a byte order mark",
         {ScriptedServer::Response(200, "OK", "\xef\xbb\xbf{\"rs\":[{\"mensagem\":\"ação\"}]}\n",
                                   {"Content-Type: application/json"})},
         {{"", "", "ação", ""}}},
        {"UTF-8 named by the reply, with a byte order mark",
         {Json("\xef\xbb\xbf{\"rs\":[{\"mensagem\":\"ação \xf0\x9f\x98\x80\"}]}")},
         {{"", "", "ação \U0001F600", ""}}},
        {"malformed UTF-8 in a message: replacement characters",
         {Json("{\"rs\":[{\"mensagem\":\"a\xc3(b\xe2\x82\",\"status\":\"\xff\"}]}")},
         {{"", "", "a\uFFFD(b\uFFFD\uFFFD", "\uFFFD"}}},
        {"UTF-16 with a byte order mark",
         {ScriptedServer::Response(
             200, "OK", Utf16BigEndian(QStringLiteral("\uFEFF{\"rs\":[{\"mensagem\":\"ação\"}]}")),
             {"Content-Type: application/json; charset=UTF-16"})},
         {{"", "", "ação", ""}}},
        {"first element without status, then members of every kind",
         {Json(R"({"rs":[{"idjob":12,"Status":"x"},)"
               R"({"idjob":true,"telefone":{"n":[1]},"mensagem":null,"status":false}]})")},
         {{"12", "", "", ""}, {"True", R"({"n":[1]})", "", "False"}}},
    };
    // A server and a window of its own for each case keep queued replies, and the window's state,
    // from reaching the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScriptedServer server;
        server.Enqueue(Json(kTwoJobs));
        for (const QByteArray& reply : c.replies) {
            server.Enqueue(reply);
        }
        SearchWindow window(server.Host());
        // The first search takes the two jobs, so the grid has rows before the tested reply
        // arrives; the second takes the replies of the case.
        window.Search(QStringLiteral("5511"));
        window.Search(QStringLiteral("5511"));
        // A failed search keeps the rows, so in the cases that expect the two jobs again it is
        // this check that tells success from failure.
        EXPECT_TRUE(window.errors.isEmpty()) << window.errors.join(u'\n').toStdString();
        EXPECT_EQ(window.Titles(), kJobTitles);
        EXPECT_EQ(window.Cells(), c.grid);
    }
}

TEST(Search, FailuresShowTheirTextAndKeepTheRows) {
    // The two blanks before "is" belong to the expected text; closing them up would break the
    // comparison.
    const QString rootMissing =
        QStringLiteral("Response RootElement, \"rs\",  is not a valid path for the response JSON.");
    // Six redirects fail where five succeed in the test above: five are followed, and the sixth
    // reply asks for one more. The status decides when the body is empty, as with the bare 500.
    // With a body, the parser has its say first, so the 404 page is reported as invalid JSON and
    // not as a 404.
    struct Case {
        const char* why;
        std::vector<QByteArray> replies;  // an empty reply: closed without one
        QString error;
    } cases[] = {
        {"connection closed before any reply", {QByteArray()}, kNoReply},
        {"six redirects in a row",
         std::vector<QByteArray>(6, ScriptedServer::Response(302, "Found", "", {"Location: /x"})),
         QStringLiteral("REST request failed: Maximum number of redirections (5) exceeded.")},
        {"redirect to another scheme",
         {ScriptedServer::Response(302, "Found", "", {"Location: ftp://files.test/x"})},
         QStringLiteral("REST request failed: Redirect to an unsupported scheme: ftp.")},
        {"error status without a body",
         {ScriptedServer::Response(500, "Internal Server Error", "")},
         QStringLiteral("REST request failed: 500 Internal Server Error.")},
        {"404 with an HTML page",
         {ScriptedServer::Response(404, "Not Found", "<html><body>Not Found</body></html>",
                                   {"Content-Type: text/html"})},
         QStringLiteral("Response content is not valid JSON.")},
        {"text before the JSON",
         {Json("jobs:\n{\"rs\":[]}")},
         QStringLiteral("Response content is not valid JSON.")},
        {"UTF-8 with a letter outside ASCII between values",
         {Json("{\"rs\":[]\xc3\xa7}")},
         QStringLiteral("Response content is not valid JSON.")},
        {"UTF-8 with a malformed byte after the object",
         {Json("{\"rs\":[]}\xff")},
         QStringLiteral("Response content is not valid JSON.")},
        {"a bare array", {Json(R"([{"idjob":"1"}])")}, rootMissing},
        {"RS in capitals", {Json(R"({"RS":[]})")}, rootMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScriptedServer server;
        server.Enqueue(Json(kTwoJobs));
        // The whole list belongs to the one failing search: all six redirects are fetched before
        // the limit is reported, so none is left for the search that follows.
        for (const QByteArray& reply : c.replies) {
            // An empty entry cannot be meant as an empty reply, because even one without a body
            // has a status line and headers.
            if (reply.isEmpty()) {
                server.EnqueueNoReply();
            } else {
                server.Enqueue(reply);
            }
        }
        SearchWindow window(server.Host());
        ExpectFailedSearchKeepsTheRows(server, window, c.error);
    }
}

TEST(Search, ResetInTheMiddleOfTheBodyShowsTheSystemsTextAndKeepsTheRows) {
    SMSJOBS_NEED_RESETS_SEEN();
    ScriptedServer server;
    server.Enqueue(Json(kTwoJobs));
    // The length promises 500 bytes and the reset comes after a few, so the failure falls inside
    // the body. That gives a read error with the system's code, not the text for a missing reply.
    server.Enqueue("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n{\"rs\":[{\"idjob\":",
                   Then::Reset);
    SearchWindow window(server.Host());
    // The code and its text are taken from the running system, so the expectation is not tied to
    // one platform's wording.
    ExpectFailedSearchKeepsTheRows(
        server, window,
        QStringLiteral("REST request failed: Error reading data: (%1) %2.")
            .arg(kResetCode)
            .arg(SystemErrorText(kResetCode)));
}

TEST(Search, HostileRepliesFailAndKeepTheRows) {
    // Limits as low as a test can reach; the first reply fits them.
    THTTPLimits limits;
    // The oversized body is 7 + 1000 + 2 = 1009 bytes with its JSON around the blanks, just past
    // this limit.
    limits.Reply.MaxBodyBytes = 1000;
    // The cookie line alone has 16 + 1000 bytes, which passes this limit. Headers that are too
    // long surface as a read error with EMSGSIZE, while a body that is too long has a message of
    // its own.
    limits.Reply.MaxHeaderBytes = 1000;
    struct Case {
        const char* why;
        QByteArray reply;  // empty: no reply at all
        // How the server ends the connection. It matters for the cases without a complete reply:
        // closing after the status line and resetting before any byte must both give the same
        // text.
        Then then;
        QString error;
    } cases[] = {
        {"reset before any byte of a reply", QByteArray(), Then::Reset, kNoReply},
        // Not an empty reply that empties the grid.
        {"a server that dies after its status line", "HTTP/1.1 200 OK\r\n", Then::Close, kNoReply},
        {"a body past the limit", Json(R"({"rs":[)" + QByteArray(1000, ' ') + "]}"), Then::Close,
         QStringLiteral("REST request failed: Reply too large: more than 1000 bytes.")},
        {"headers past the limit",
         ScriptedServer::Response(200, "OK", R"({"rs":[]})",
                                  {"Set-Cookie: big=" + QByteArray(1000, 'c')}),
         Then::Close,
         QStringLiteral("REST request failed: Error reading data: (%1) %2.")
             .arg(EMSGSIZE)
             .arg(QString::fromLocal8Bit(std::strerror(EMSGSIZE)))},
        {"a redirect to a file on this machine",
         ScriptedServer::Response(302, "Found", "", {"Location: file:///etc/passwd"}), Then::Close,
         QStringLiteral("REST request failed: Redirect to an unsupported scheme: file.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScriptedServer server;
        server.Enqueue(Json(kTwoJobs));
        if (c.reply.isEmpty()) {
            server.EnqueueNoReply(c.then);
        } else {
            server.Enqueue(c.reply, c.then);
        }
        SearchWindow window(server.Host());
        // Set before the first search, so the good replies before and after the failing one have
        // to pass under the same limits.
        window.form->RESTClient1->SetLimits(limits);
        ExpectFailedSearchKeepsTheRows(server, window, c.error);
    }
}

TEST(Search, RefusedConnectionAfterASearchKeepsTheRows) {
    // Held by pointer so that the server can be destroyed in the middle of the test while the
    // window lives on.
    auto server = std::make_unique<ScriptedServer>();
    server->Enqueue(Json(kTwoJobs));
    SearchWindow window(server->Host());
    window.Search(QStringLiteral("5511"));
    ASSERT_EQ(window.Cells(), kTwoJobsGrid);
    server.reset();  // nobody listens on that port any more

    window.Search(QStringLiteral("5511"));
    EXPECT_EQ(
        window.errors,
        QStringList{"REST request failed: Execution of request terminated with unknown error."});
    // The error box carries the application's title as its caption.
    EXPECT_EQ(window.errorCaptions.value(0), Application::Instance()->Title());
    EXPECT_EQ(window.Cells(), kTwoJobsGrid);
}

TEST(Search, HostThatCannotBeUsed) {
    // The blank makes the host name unusable. The message names the host without its port.
    SearchWindow window(QStringLiteral("bad host:8080"));
    window.Search(QStringLiteral("1"));
    EXPECT_EQ(window.errors,
              QStringList{"REST request failed: Error connecting to server: bad host."});
}

TEST(Search, UntrustedCertificateAfterARedirect) {
    SMSJOBS_NEED_TLS_PEER();
    TlsPeer peer;
    ScriptedServer server;
    // The first hop is plain HTTP and succeeds; the certificate is met on the second, so the check
    // has to hold for redirected requests too.
    server.Enqueue(
        ScriptedServer::Response(302, "Found", "", {"Location: " + peer.Url("/ws/x").toUtf8()}));
    SearchWindow window(server.Host());
    window.Search(QStringLiteral("1"));
    EXPECT_EQ(window.errors, QStringList{"REST request failed: Server Certificate not accepted."});
}

TEST(Search, UnreadableNumberKeepsTheRowsLoadedSoFar) {
    ScriptedServer server;
    // The number has 24 digits, while a signed 64-bit integer ends at 9223372036854775807, which
    // has 19.
    server.Enqueue(Json(R"({"rs":[{"idjob":"1","status":"E"},)"
                        R"({"idjob":"2","telefone":123456789012345678901234,"status":"P"}]})"));
    SearchWindow window(server.Host());
    window.Search(QStringLiteral("1"));
    EXPECT_EQ(window.errors,
              QStringList{"'123456789012345678901234' is not a valid integer value."});
    // Loading stops at the bad value: the second job keeps the idjob stored before it, and its
    // "P", which comes after, does not reach the grid. Unlike the failures above, this one happens
    // while rows are being filled, so the part already loaded stays.
    EXPECT_EQ(window.Cells(), (Grid{{"1", "", "", "E"}, {"2", "", "", ""}}));
}

TEST(Search, CookiesGoBackToTheServiceAndNowhereElse) {
    ScriptedServer server;
    // Both names lead to the same server and port, so the host name is the one thing that can
    // decide whether the cookie is sent.
    const QByteArray service = "service.test:" + QByteArray::number(server.Port());
    const QByteArray other = "other.test:" + QByteArray::number(server.Port());
    server.Enqueue(ScriptedServer::Response(200, "OK", R"({"rs":[]})", {"Set-Cookie: sid=42"}));
    server.Enqueue(ScriptedServer::Response(
        302, "Found", "", {"Location: http://" + other + "/ws/sJobSMS.php?Telefone=2"}));
    server.Enqueue(Json(R"({"rs":[]})"));

    SearchWindow window(QString::fromLatin1(service));
    // Each entry reads name:port:address and sends both test names to the loopback address without
    // a DNS lookup.
    window.form->RESTClient1->SetResolveList(
        {QString::fromLatin1(service + ":127.0.0.1"), QString::fromLatin1(other + ":127.0.0.1")});
    window.Search(QStringLiteral("1"));
    window.Search(QStringLiteral("2"));

    // Two searches make three requests, because the second is redirected once. The assertion
    // protects the indexed reads below.
    ASSERT_EQ(server.RequestCount(), 3);
    EXPECT_FALSE(server.Request(0).contains("Cookie"));
    // The line breaks on both sides make this match a whole header line with nothing but this
    // cookie in it.
    EXPECT_TRUE(server.Request(1).contains("\r\nCookie: sid=42\r\n"));
    EXPECT_TRUE(server.Request(2).startsWith(
        "GET /ws/sJobSMS.php?Telefone=2 HTTP/1.1\r\nHost: " + other + "\r\n"));
    EXPECT_FALSE(server.Request(2).contains("Cookie")) << "another host never gets the cookie";
    EXPECT_TRUE(window.errors.isEmpty());
}

TEST(Search, FindsTheJobsOfTheReferenceService) {
    TReferenceService service;
    SearchWindow window(service.Host());
    window.Search(QStringLiteral("+55 85 98765-4321"));
    EXPECT_TRUE(window.errors.isEmpty()) << window.errors.join(u'\n').toStdString();
    const Grid cells = window.Cells();
    // Stops here if nothing was found, since cells[0] is read next and the loop would pass on an
    // empty grid.
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells[0],
              (QStringList{"8", "+55 85 98765-4321",
                           "Fortaleza: sua encomenda chegou à agência dos Correios.", "E"}));
    for (const QStringList& row : cells) {
        EXPECT_EQ(row[1], QStringLiteral("+55 85 98765-4321"));
    }
}

TEST(Search, PhoneTextLongerThanTheStackTakes) {
    ScriptedServer server;
    SearchWindow window(server.Host());
    // Each "ç" goes out as six characters: the address passes the stack's
    // limit of 8,000,000 characters.
    window.form->edTelefone->setText(QString(1'400'000, u'ç'));
    QTest::mouseClick(window.form->btPesquisar, Qt::LeftButton);
    // 1,400,000 letters of six characters each make 8,400,000, which is past the limit even before
    // the rest of the address is counted. The failure is reported as EINVAL with the system's
    // text.
    EXPECT_EQ(window.errors, QStringList{QStringLiteral("REST request failed: Error opening "
                                                        "request: (%1) %2.")
                                             .arg(EINVAL)
                                             .arg(QString::fromLocal8Bit(std::strerror(EINVAL)))});
    // The address is refused before anything is sent, so the server has seen no request.
    EXPECT_EQ(server.RequestCount(), 0);
}

}  // namespace
