// The request, its wire form and the reply record it leaves in the response.
#include <gtest/gtest.h>

#include <optional>

#include "platform/json/JSONValue.h"
#include "platform/rest/RESTException.h"
#include "platform/rest/RESTRequest.h"
#include "tests/support/FailureText.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedServer.h"

namespace {

// The trailing comma belongs to the value. SendsExactlyTheSearchRequest expects it on the wire as
// it stands, so nothing between SetAccept and the socket may tidy the list.
const QByteArray kAccept = "application/json, text/plain; q=0.9, text/html;q=0.8,";
const QByteArray kAcceptCharset = "UTF-8, *;q=0.8";

// Records what a response tells its listeners. The counters separate one announcement from none or
// several, which the response's own state cannot show after the call.
class CountingNotify : public TRESTResponseNotify {
  public:
    void JSONValueChanged(TRESTResponse& response) override {
        ++changes;
        // The content is read inside the callback, so a test can tell that the new body was
        // already in place when the change was announced, not merely once Execute had returned.
        contentSeen = response.Content();
    }
    void ResponseDestroyed(TRESTResponse&) override { ++destroyed; }
    int changes = 0;
    int destroyed = 0;
    QString contentSeen;
};

// A client, request and response wired like the search window's chain.
class RESTChain : public testing::Test {
  protected:
    RESTChain() {
        client.SetBaseURL(server.Url("/ws/sJobSMS.php"));
        client.SetAccept(QString::fromUtf8(kAccept));
        client.SetAcceptCharset(QString::fromUtf8(kAcceptCharset));
        request.SetClient(&client);
        request.SetResponse(&response);
        request.SetAccept(QString::fromUtf8(kAccept));
        request.SetAcceptCharset(QString::fromUtf8(kAcceptCharset));
        // The parameter is added by name only; Search fills in its value before each request. It
        // has to exist before the first Search, which uses the looked-up pointer without a check,
        // and it has to stay the first item, because one test reads it back as Params()[0].
        request.Params().AddItem(QStringLiteral("Telefone"));
        // JSONValue gives the value under this key, not the whole document, so the reply bodies
        // below wrap their rows in "rs".
        response.SetRootElement(QStringLiteral("rs"));
        response.AddNotify(&notify);
    }
    // Members are destroyed in reverse order, so notify goes before response. A response calls
    // ResponseDestroyed on its listeners when it goes, and without this removal that call would
    // reach an object that no longer exists.
    ~RESTChain() override { response.RemoveNotify(&notify); }

    // Runs one search; the failure text, or nothing.
    std::optional<QString> Search(const QString& phone) {
        // The value stays in the request after the call, whether the call succeeds or fails.
        request.Params().ParameterByName(QStringLiteral("Telefone"))->Value = phone;
        return FailureText([&] { request.Execute(); });
    }

    // Declared first and therefore destroyed last: the server outlives the client and the request
    // that talk to it.
    ScriptedServer server;
    TRESTClient client;
    TRESTRequest request;
    TRESTResponse response;
    CountingNotify notify;
};

// The blank and the "+" show the phone text going through the query value's
// encoding.
TEST_F(RESTChain, SendsExactlyTheSearchRequest) {
    // The reply is queued before the search because Search returns only when Execute has finished;
    // a reply queued afterwards would come too late.
    server.Enqueue(ScriptedServer::Response(200, "OK", "{\"rs\":[]}"));
    EXPECT_EQ(Search(QStringLiteral("tel +55")), std::nullopt);
    // An assertion that ends the test, since Request(0) below needs a recorded request to read.
    ASSERT_TRUE(server.WaitForRequests(1));
    // The whole request is compared byte for byte, so an extra header, a changed order or a
    // different line end fails too. In the query the blank becomes %20 and the "+" becomes %2B; a
    // bare "+" could be read as a blank by a server that decodes form data.
    EXPECT_EQ(server.Request(0),
              "GET /ws/sJobSMS.php?Telefone=tel%20%2B55 HTTP/1.1\r\n"
              "Host: " +
                  server.Host().toUtf8() +
                  "\r\n"
                  "User-Agent: smsjobs-RESTClient/1.0\r\n"
                  "Accept: " +
                  kAccept +
                  "\r\n"
                  "Accept-Charset: " +
                  kAcceptCharset +
                  "\r\n"
                  "\r\n");
}

// The encoding's own cases are in UrlEncodingTest; an empty value is the
// chain's: it still goes out as the parameter.
TEST_F(RESTChain, EmptyPhoneStillGoesOutAsTheParameter) {
    server.Enqueue(ScriptedServer::Response(200, "OK", "{\"rs\":[]}"));
    EXPECT_EQ(Search(QString()), std::nullopt);
    ASSERT_TRUE(server.WaitForRequests(1));
    // Only the request line matters here; the blank right after "Telefone=" proves that the value
    // is empty and the name was not dropped with it.
    EXPECT_TRUE(server.Request(0).startsWith("GET /ws/sJobSMS.php?Telefone= HTTP/1.1\r\n"))
        << server.Request(0).toStdString();
}

TEST_F(RESTChain, AddressFormsOfTheClient) {
    struct Case {
        QString baseURL;
        QString full;
    } cases[] = {
        {QStringLiteral("http://h:1/ws/s.php///"),
         QStringLiteral("http://h:1/ws/s.php?Telefone=9")},
        {QStringLiteral("h:1/ws/s.php"), QStringLiteral("http://h:1/ws/s.php?Telefone=9")},
        {QStringLiteral("https://h/s.php?k=v"), QStringLiteral("https://h/s.php?k=v&Telefone=9")},
    };
    request.Params().ParameterByName(QStringLiteral("Telefone"))->Value = QStringLiteral("9");
    for (const Case& c : cases) {
        // The request takes the base from its client when asked, so a changed base counts at once,
        // without wiring the two again.
        client.SetBaseURL(c.baseURL);
        EXPECT_EQ(request.FullRequestURL(), c.full);
    }
}

TEST_F(RESTChain, RecordsTheReplyAndAnnouncesItOnce) {
    // The reply has two Content-Type fields that disagree. The first one decides both the type and
    // the charset, which is why the checks below expect text/html and ISO-8859-1.
    server.Enqueue(ScriptedServer::Response(404, "Not Found", "<html>no</html>",
                                            {"Content-Type: text/html; charset=ISO-8859-1",
                                             "Content-Type: application/json", "X-Extra: a"}));
    // A 404 that carries a body is a reply, not a failure, so Execute does not throw.
    EXPECT_EQ(Search(QStringLiteral("1")), std::nullopt);
    EXPECT_EQ(notify.changes, 1);
    EXPECT_EQ(notify.contentSeen, QStringLiteral("<html>no</html>"));
    EXPECT_EQ(response.StatusCode(), 404);
    EXPECT_EQ(response.StatusText(), QStringLiteral("Not Found"));
    EXPECT_EQ(response.ContentType(), QStringLiteral("text/html"));
    EXPECT_EQ(response.ContentEncoding(), QStringLiteral("ISO-8859-1"));
    EXPECT_EQ(response.Headers().Value("x-extra"), QByteArray("a"));
    EXPECT_EQ(response.RawBytes(), QByteArray("<html>no</html>"));
    EXPECT_FALSE(response.IsJSONContent());
    // A body that is not JSON makes JSONValue throw, whereas an empty body gives a null pointer;
    // callers have to allow for both.
    EXPECT_EQ(FailureText([&] { response.JSONValue(); }),
              QStringLiteral("Response content is not valid JSON"));
}

// Content is decoded by the charset of the first Content-Type, with UTF-8 when none is named. A
// name that is not known falls back to one character per byte: the bytes C3 A7 become U+00C3 and
// U+00A7, not the single letter they form in UTF-8.
TEST_F(RESTChain, BodyIsDecodedByTheFirstContentTypesCharset) {
    struct Case {
        const char* why;
        QList<QByteArray> headers;
        QByteArray body;
        QString content;
    } cases[] = {
        {"UTF-8 without a charset",
         {"Content-Type: application/json"},
         "{\"m\":\"ação\"}",
         QStringLiteral("{\"m\":\"ação\"}")},
        {"no Content-Type at all", {}, "ç", QStringLiteral("ç")},
        {"ISO-8859-1 named",
         {"Content-Type: application/json; charset=ISO-8859-1"},
         "a\xe7\xe3o",
         QStringLiteral("ação")},
        {"first of two Content-Types",
         {"content-type: text/plain; CHARSET = latin1", "Content-Type: text/plain; charset=UTF-8"},
         "\xe7",
         QStringLiteral("ç")},
        {"unknown name: byte for byte",
         {"Content-Type: text/plain; charset=x-nothing"},
         "\xc3\xa7",
         QStringLiteral("\u00c3\u00a7")},
        {"byte order mark stays",
         {"Content-Type: application/json"},
         "\xef\xbb\xbf{}",
         QStringLiteral("\ufeff{}")},
    };
    QList<QString> held;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The same response object takes each reply in turn, so a charset left over from the case
        // before would show up in the next one.
        server.Enqueue(ScriptedServer::Response(200, "OK", c.body, c.headers));
        EXPECT_EQ(Search(QStringLiteral("1")), std::nullopt);
        EXPECT_EQ(response.Content(), c.content);
        held.append(response.Content());
    }
    // A text taken from an earlier reply is not touched by the later ones.
    for (qsizetype i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i], cases[i].content);
    }
}

TEST_F(RESTChain, JSONValueIsTheRootElementOfTheReply) {
    // The body starts with a byte order mark, ends with a line end and has "rs" twice. The mark
    // and the line end must not stop the parser, and the first "rs" wins.
    server.Enqueue(ScriptedServer::Response(
        200, "OK", "\xef\xbb\xbf{\"rs\":[{\"idjob\":\"1\"}],\"rs\":\"second\"}\r\n"));
    EXPECT_EQ(Search(QStringLiteral("1")), std::nullopt);
    EXPECT_TRUE(response.IsJSONContent());
    const TJSONValue* value = response.JSONValue();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->ToString(), QStringLiteral("[{\"idjob\":\"1\"}]"));
    // The same pointer comes back on the second call. The test does not delete it.
    EXPECT_EQ(response.JSONValue(), value) << "worked out once per reply";

    // Three ways to fail: an array at the top has no "rs" to find, the key is matched with its
    // letter case, and text before the JSON spoils the whole body. The two blanks after the quoted
    // name are part of the expected message.
    struct Case {
        QByteArray body;
        QString failure;
    } failing[] = {
        {"[{\"idjob\":\"1\"}]", QStringLiteral("Response RootElement, \"rs\",  is not a valid path "
                                               "for the response JSON")},
        {"{\"RS\":[]}", QStringLiteral("Response RootElement, \"rs\",  is not a valid path for "
                                       "the response JSON")},
        {"jobs:\n{\"rs\":[]}", QStringLiteral("Response content is not valid JSON")},
    };
    for (const Case& c : failing) {
        SCOPED_TRACE(c.body.toStdString());
        server.Enqueue(ScriptedServer::Response(200, "OK", c.body));
        EXPECT_EQ(Search(QStringLiteral("1")), std::nullopt);
        // Asked twice because the result is kept per reply: a failed first call must not leave a
        // null pointer or a half-finished result for the second call to return quietly.
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(FailureText([&] { response.JSONValue(); }), c.failure);
        }
    }
}

// A reply without a body is still announced once when its status is a success. It has no JSON to
// offer, and that is reported by a null pointer instead of an exception.
TEST_F(RESTChain, EmptyBodyHasNoJSONValue) {
    server.Enqueue(ScriptedServer::Response(204, "No Content", ""));
    EXPECT_EQ(Search(QStringLiteral("1")), std::nullopt);
    EXPECT_EQ(notify.changes, 1);
    EXPECT_FALSE(response.HasContent());
    EXPECT_EQ(response.JSONValue(), nullptr);
}

TEST_F(RESTChain, FailedTransferKeepsThePreviousReplyUnannounced) {
    server.Enqueue(ScriptedServer::Response(200, "OK", "{\"rs\":[]}"));
    EXPECT_EQ(Search(QStringLiteral("1")), std::nullopt);
    server.EnqueueNoReply();
    EXPECT_EQ(Search(QStringLiteral("2")),
              QStringLiteral("REST request failed: Execution of request terminated with unknown "
                             "error"));
    // The single change is the first search's; the failed one adds none.
    EXPECT_EQ(notify.changes, 1);
    EXPECT_EQ(response.Content(), QStringLiteral("{\"rs\":[]}"));
    // The request already holds the new phone while the response still holds the old reply, so
    // after a failure the two do not belong together.
    EXPECT_EQ(request.Params()[0].Value, QStringLiteral("2"));
}

TEST_F(RESTChain, ErrorStatusWithoutBodyFailsAndKeepsThePreviousReply) {
    server.Enqueue(ScriptedServer::Response(200, "OK", "{\"rs\":[]}"));
    EXPECT_EQ(Search(QStringLiteral("1")), std::nullopt);
    server.Enqueue(ScriptedServer::Response(500, "Internal Server Error", ""));
    EXPECT_EQ(Search(QStringLiteral("1")),
              QStringLiteral("REST request failed: 500 Internal Server Error"));
    // This status line has no reason text. The message then ends after the code, with no blank
    // behind it.
    server.Enqueue("HTTP/1.1 404\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(Search(QStringLiteral("1")), QStringLiteral("REST request failed: 404"));
    EXPECT_EQ(notify.changes, 1);
    // Neither the 500 nor the 404 has touched the stored reply: the status is still that of the
    // first search.
    EXPECT_EQ(response.StatusCode(), 200);

    // With a body, an error status is a reply like any other.
    server.Enqueue(ScriptedServer::Response(500, "Internal Server Error", "{\"rs\":[]}"));
    EXPECT_EQ(Search(QStringLiteral("1")), std::nullopt);
    EXPECT_EQ(response.StatusCode(), 500);
    EXPECT_EQ(notify.changes, 2);
}

TEST(RESTResponse, TellsItsNotifiesWhenItGoes) {
    CountingNotify notify;
    {
        TRESTResponse response;
        // The inner scope destroys the response while notify is still alive to count the call.
        response.AddNotify(&notify);
    }
    EXPECT_EQ(notify.destroyed, 1);
}

// Lookup by type goes through Qt's meta-object, so each class needs one of its own; the class
// names checked at the end would otherwise be those of a base class. The owner deletes both
// children when it goes out of scope.
TEST(RESTComponents, AreFoundByTheirType) {
    QObject owner;
    auto* client = new TRESTClient(&owner);
    auto* request = new TRESTRequest(&owner);
    EXPECT_EQ(owner.findChild<TRESTClient*>(), client);
    EXPECT_EQ(owner.findChild<TRESTRequest*>(), request);
    // The cast to QObject hides the static type, so the answer has to come from the object itself
    // at run time.
    EXPECT_EQ(qobject_cast<TRESTClient*>(static_cast<QObject*>(request)), nullptr);
    EXPECT_STREQ(client->metaObject()->className(), "TRESTClient");
    EXPECT_STREQ(request->metaObject()->className(), "TRESTRequest");
}

}  // namespace
