// The request helper on the wire: the exact bytes it sends to a scripted
// server standing at the service host.
#include <gtest/gtest.h>

#include "platform/http/IdException.h"
#include "service/Diretory.h"
#include "service/JobService.h"
#include "service/Requisicao.h"
#include "tests/support/FailureText.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedServer.h"

namespace {

using Then = ScriptedServer::Then;

// Tests that compare a whole request expect this block right after the Host line, so the order of
// these three headers is checked along with their text.
const QByteArray kAccept =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
    "Accept-Encoding: identity\r\n"
    "User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0\r\n";

// Points the service host at the scripted server for one test.
class RequisicaoTest : public testing::Test {
  protected:
    // The service host is static state shared by all tests in the process. The initializer list
    // reads the old value before the body replaces it, and the destructor puts it back, so later
    // tests do not inherit this server's address.
    RequisicaoTest() : savedHost_(TJobService::Host()) { TJobService::SetHost(server_.Host()); }
    ~RequisicaoTest() override { TJobService::SetHost(savedHost_); }

    QByteArray HostLine() const { return "Host: " + server_.Host().toLatin1() + "\r\n"; }

    ScriptedServer server_;
    // One helper serves all calls of a test, so headers and a connection left by one call can show
    // up in the next. GoogleTest builds a new fixture, and so a new helper, for each test.
    TRequisicao requisicao_;

  private:
    QString savedHost_;
};

TEST(Diretory, BaseAddressIsTheServiceHostUnderWs) {
    const QString saved = TJobService::Host();
    TJobService::SetHost(QStringLiteral("jobs.example:8080"));
    EXPECT_EQ(TDiretory::ServidorWEB(), QStringLiteral("http://jobs.example:8080/ws/"));
    TJobService::SetHost(QStringLiteral("jobs.example"));
    EXPECT_EQ(TDiretory::ServidorWEB(), QStringLiteral("http://jobs.example/ws/"));
    // The checks above are EXPECT, not ASSERT, so a failed one still lets the test get here and
    // restore the host.
    TJobService::SetHost(saved);
}

// The whole request is compared, so an extra header such as Connection or Content-Type fails the
// test. Those two do appear on a GET once the helper has posted.
TEST_F(RequisicaoTest, FreshGetSendsOnlyHostAcceptEncodingAndAgent) {
    server_.Enqueue(
        ScriptedServer::Response(200, "OK", "{\"rs\":[]}", {"Content-Type: application/json"}));
    EXPECT_EQ(requisicao_.GET(QStringLiteral("sJobSMS.php")), QStringLiteral("{\"rs\":[]}"));
    EXPECT_EQ(server_.Request(0),
              "GET /ws/sJobSMS.php HTTP/1.1\r\n" + HostLine() + kAccept + "\r\n");
    EXPECT_EQ(requisicao_.HTTP->ResponseCode(), 200);
}

// How the query is put together from the entries; how each entry is
// encoded is the encoding's own test (UrlEncodingTest).
TEST_F(RequisicaoTest, QueryIsBuiltFromTheEncodedEntries) {
    struct Case {
        QStringList entries;
        QByteArray query;
        const char* why;
    } cases[] = {
        {{}, "", "an empty list adds no question mark"},
        {{""}, "?", "an empty entry keeps its separator"},
        {{"telefone="}, "?telefone=", "an empty value"},
        {{"a=1", "b=2"}, "?a=1&b=2", "ampersand between entries"},
        {{"", "a=1", ""}, "?&a=1&", "empty entries in the middle and at the end"},
        {{"t=1+2 3"}, "?t=1%2B2+3", "each entry encoded: plus escaped, blank as plus"},
        {{"t=a&b#c"}, "?t=a%26b%23c", "no value adds a parameter or ends the query"},
    };
    // Each call makes one request, so i picks both the case and the recorded request that belongs
    // to it.
    for (int i = 0; i < std::ssize(cases); ++i) {
        SCOPED_TRACE(cases[i].why);
        server_.Enqueue(ScriptedServer::Response(200, "OK", ""), Then::KeepOpen);
        requisicao_.GET(QStringLiteral("s.php"), cases[i].entries);
        // The match runs through the HTTP version, so surplus query text fails too: with an empty
        // list, a stray "?" after s.php would break the prefix.
        EXPECT_TRUE(
            server_.Request(i).startsWith("GET /ws/s.php" + cases[i].query + " HTTP/1.1\r\n"))
            << server_.Request(i).toStdString();
    }
}

TEST_F(RequisicaoTest, EntriesGivenAsNameAndValueGoOutAsTheirText) {
    // An equals sign inside a name or value is escaped, leaving the one that joins them as the
    // only bare one: "=x" with an empty value becomes "%3Dx=".
    const QList<TQueryEntry> entries = {{"telefone", "a=b &c#"}, {"=x", ""}};
    server_.Enqueue(ScriptedServer::Response(200, "OK", ""), Then::KeepOpen);
    requisicao_.GET(QStringLiteral("s.php"), entries);
    server_.Enqueue(ScriptedServer::Response(200, "OK", ""), Then::KeepOpen);
    // The list type is spelled out so that the empty list reaches the name-and-value overload.
    requisicao_.GET(QStringLiteral("s.php"), QList<TQueryEntry>{});
    EXPECT_TRUE(
        server_.Request(0).startsWith("GET /ws/s.php?telefone=a%3Db+%26c%23&%3Dx= HTTP/1.1\r\n"))
        << server_.Request(0).toStdString();
    EXPECT_TRUE(server_.Request(1).startsWith("GET /ws/s.php HTTP/1.1\r\n"));
}

TEST_F(RequisicaoTest, PostPutAndDeleteSendTheirBodiesAndKeepTheirHeaders) {
    // All five replies are queued up front, one for each of the five calls below, which share one
    // helper.
    for (int i = 0; i < 5; ++i) {
        server_.Enqueue(ScriptedServer::Response(200, "OK", "r", {"Connection: keep-alive"}),
                        Then::KeepOpen);
    }
    requisicao_.POST(QStringLiteral("s.php"),
                     {QStringLiteral("telefone=+55 11"), QString(), QString::fromUtf8("m=até&")});
    requisicao_.POST(QStringLiteral("s.php"), {});
    TStringStream stream(QStringLiteral("idjob=7&status=E"));
    stream.SetPosition(stream.Size());  // the whole stream goes, wherever it stands
    requisicao_.PUT(QStringLiteral("s.php"), stream);
    requisicao_.DELETE(QStringLiteral("s.php?idjob=7"));
    requisicao_.GET(QStringLiteral("s.php"));

    const QByteArray keepAlive = "Connection: keep-alive\r\n";
    const QByteArray form = "Content-Type: application/x-www-form-urlencoded\r\n";
    const QByteArray tail = HostLine() + kAccept + "\r\n";
    // The null QString in the middle becomes an empty entry, hence the two ampersands in a row.
    // The accented letter goes out as its two UTF-8 bytes, %C3%A9, and the final ampersand as %26
    // because it belongs to the value.
    const QByteArray postBody = "telefone=%2B55+11&&m=at%C3%A9%26";
    EXPECT_EQ(server_.Request(0), "POST /ws/s.php HTTP/1.0\r\n" + keepAlive + form +
                                      "Content-Length: " + QByteArray::number(postBody.size()) +
                                      "\r\n" + tail + postBody);
    // A POST without entries still states its length, as zero.
    EXPECT_EQ(server_.Request(1),
              "POST /ws/s.php HTTP/1.0\r\n" + keepAlive + form + "Content-Length: 0\r\n" + tail);
    EXPECT_EQ(server_.Request(2), "PUT /ws/s.php HTTP/1.1\r\n" + keepAlive + form +
                                      "Content-Length: 16\r\n" + tail + "idjob=7&status=E");
    // DELETE and the GET after it have no body and no Content-Length, yet still carry the
    // Connection and Content-Type headers that came with the earlier calls.
    EXPECT_EQ(server_.Request(3),
              "DELETE /ws/s.php?idjob=7 HTTP/1.1\r\n" + keepAlive + form + tail);
    EXPECT_EQ(server_.Request(4), "GET /ws/s.php HTTP/1.1\r\n" + keepAlive + form + tail);
    // The second POST opens the second connection; PUT, DELETE and GET then all travel on that
    // one.
    EXPECT_EQ(server_.ConnectionCount(), 2) << "each POST on its own connection, then reuse";
}

TEST_F(RequisicaoTest, RepliesAndFailuresReachTheCaller) {
    server_.Enqueue("HTTP/1.1 204 No Content\r\n\r\n", Then::KeepOpen);
    // Qt treats a null and an empty QString as equal, so this accepts either for a reply without a
    // body.
    EXPECT_EQ(requisicao_.GET(QStringLiteral("s.php")), QString());
    EXPECT_EQ(requisicao_.HTTP->ResponseCode(), 204);

    server_.Enqueue(ScriptedServer::Response(302, "Found", "", {"Location: /ws/outro.php"}));
    // FailureText gives no value when the call returns normally, which differs from the expected
    // text, so a redirect taken as success fails here.
    EXPECT_EQ(FailureText<EIdHTTPProtocolException>([&] {
                  requisicao_.GET(QStringLiteral("s.php"), {QStringLiteral("telefone=1")});
              }),
              QStringLiteral("HTTP/1.1 302 Found"))
        << "the redirect does not fail";
    // The 204 and the 302 account for two requests; following the Location would make a third.
    EXPECT_EQ(server_.RequestCount(), 2) << "the Location is not followed";

    server_.Enqueue(ScriptedServer::Response(200, "OK", "ok"));
    EXPECT_EQ(requisicao_.GET(QStringLiteral("s.php")), QStringLiteral("ok"))
        << "the helper stays usable";
}

// The two values differ in type, an int and a string, so results are compared as QVariant.
TEST(Requisicao, IifGivesOneOfItsValues) {
    EXPECT_EQ(TRequisicao::iif(true, 1, QStringLiteral("x")), QVariant(1));
    EXPECT_EQ(TRequisicao::iif(false, 1, QStringLiteral("x")), QVariant(QStringLiteral("x")));
}

}  // namespace
