// The direct search window driven through its own widgets, shown, against a
// scripted server and against the reference service.
#include <gtest/gtest.h>

#include <QTest>

#include "forms/main.h"
#include "platform/data/FDMemTable.h"
#include "service/JobService.h"
#include "tests/forms/WindowDriver.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReferenceService.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SystemCodes.h"

namespace {

using Then = ScriptedServer::Then;

// The direct window, shown and active.
class DirectSearch : public DirectWindow {
  public:
    // The base class builds the form; this only activates it. EXPECT is used because a fatal
    // ASSERT cannot return from a constructor.
    explicit DirectSearch(const QString& host) : DirectWindow(host) {
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
};

// The accented letters are here so that a reply decoded with the wrong charset shows up in the
// grid comparison.
const QByteArray kTwoJobs =
    R"({"rs":[{"idjob":"1","telefone":"11987654321","mensagem":"Olá, até já","status":"E"},)"
    R"({"idjob":"2","telefone":"11987654321","mensagem":"Segunda","status":"P"}]})";

TEST(DirectSearchWindow, LoadsTheServiceReplyIntoTheTableItsGridShows) {
    ScriptedServer server;
    DirectSearch window(server.Host());
    EXPECT_FALSE(window.form->FDMemTable1->Active());

    server.Enqueue(JsonReply(kTwoJobs));
    window.Search(QStringLiteral("11987654321"));

    EXPECT_TRUE(window.errors.isEmpty()) << window.errors.join(u'|').toStdString();
    // The parameter is spelled telefone in lower case here, while the main window sends Telefone.
    // The prefix runs to the end of the request line, so nothing may follow the number.
    EXPECT_TRUE(
        server.Request(0).startsWith("GET /ws/sJobSMS.php?telefone=11987654321 HTTP/1.1\r\n"));
    ASSERT_TRUE(window.form->FDMemTable1->Active());
    EXPECT_EQ(window.form->FDMemTable1->RecordCount(), 2);
    // Loading leaves the first record current, not the last one appended.
    EXPECT_EQ(window.form->FDMemTable1->RecNo(), 1);
    EXPECT_EQ(window.FieldNames(), QStringList({"idjob", "telefone", "mensagem", "status"}));
    EXPECT_EQ(window.GridColumn(0), QStringList({"1", "2"}));
    EXPECT_EQ(window.GridColumn(2), QStringList({QString::fromUtf8("Olá, até já"), "Segunda"}))
        << "the UTF-8 reply without charset keeps its letters";
}

// The form encoding's own cases are in UrlEncodingTest; here, what the field
// makes of the query.
TEST(DirectSearchWindow, SendsThePhoneFieldAsOneEncodedEntryAndKeepsItsHelper) {
    // One server and one window serve all the cases, so that the connection count at the end says
    // something about reuse.
    ScriptedServer server;
    DirectSearch window(server.Host());
    struct Case {
        QString typed;
        QByteArray target;
        const char* why;
    } cases[] = {
        {"", "/ws/sJobSMS.php", "an empty field sends no query"},
        {"  ", "/ws/sJobSMS.php?telefone=++", "blanks are not empty"},
        {"9&x=1", "/ws/sJobSMS.php?telefone=9%26x%3D1", "no parameter of its own"},
    };
    // The index picks both the case and the recorded request, which works because each click sends
    // exactly one request. KeepOpen leaves the connection there for the next click.
    for (int i = 0; i < std::ssize(cases); ++i) {
        SCOPED_TRACE(cases[i].why);
        server.Enqueue(JsonReply(R"({"rs":[]})"), Then::KeepOpen);
        window.Search(cases[i].typed);
        // Matching through " HTTP/1.1" makes the target exact. Without it, the first case would
        // also accept an address with a query after it.
        EXPECT_TRUE(server.Request(i).startsWith("GET " + cases[i].target + " HTTP/1.1\r\n"))
            << server.Request(i).toStdString();
    }
    EXPECT_EQ(server.ConnectionCount(), 1) << "every click goes through the first click's helper";
    EXPECT_TRUE(window.errors.isEmpty());
}

TEST(DirectSearchWindow, WhatTheReplyHoldsDecidesWhatIsLoaded) {
    // The three states the table can be in after the second search: the two earlier jobs still
    // there, closed with its field definitions gone, or reloaded with a single job.
    enum class TTable { Unchanged, ClosedWithoutFields, OneRowOfJob7 };
    // The reply is read from its first brace on. "ok {...}" therefore loads, while [{"idjob":"7"}]
    // becomes {"idjob":"7"}] and fails on the bracket left at the end. The HTML page is cut at
    // "{oops" and fails too, whereas "[]" has no brace and just clears the table.
    struct Case {
        const char* why;
        QByteArray reply;
        QString box;  // empty: no box
        TTable table;
    } cases[] = {
        {"204 loads nothing", "HTTP/1.1 204 No Content\r\n\r\n", "", TTable::Unchanged},
        {"201 loads nothing", JsonReply(kTwoJobs, 201, "Created"), "", TTable::Unchanged},
        {"an empty body loads nothing", JsonReply(""), "", TTable::Unchanged},
        {"an empty array clears the table", JsonReply("[]"), "", TTable::ClosedWithoutFields},
        {"text before the object is skipped", JsonReply(R"(ok {"rs":[{"idjob":"7"}]})"), "",
         TTable::OneRowOfJob7},
        {"an object without rs", JsonReply(R"({"error":"x"})"), "Invalid class typecast.",
         TTable::Unchanged},
        {"rs that is no array", JsonReply(R"({"rs":null})"), "Invalid class typecast.",
         TTable::Unchanged},
        {"a bare array of jobs cut at its first brace", JsonReply(R"([{"idjob":"7"}])"),
         "Response content is not valid JSON.", TTable::Unchanged},
        {"an HTML page",
         ScriptedServer::Response(200, "OK", "<html><p>{oops</p></html>",
                                  {"Content-Type: text/html"}),
         "Response content is not valid JSON.", TTable::Unchanged},
        {"a server error", JsonReply(R"({"error":"x"})", 500, "Internal Server Error"),
         "HTTP/1.1 500 Internal Server Error.", TTable::Unchanged},
        {"a redirect", ScriptedServer::Response(302, "Found", "", {"Location: /ws/x.php"}),
         "HTTP/1.1 302 Found.", TTable::Unchanged},
        {"a server that dies after its status line", "HTTP/1.1 200 OK\r\n",
         "Connection Closed Gracefully.", TTable::Unchanged},
        {"early hints before the reply",
         "HTTP/1.1 103 Early Hints\r\nLink: </ws/a.css>\r\n\r\n" +
             JsonReply(R"({"rs":[{"idjob":"7"}]})"),
         "", TTable::OneRowOfJob7},
    };
    // Server and window outlive the single case, so a failure in one case must leave the window
    // fit for the next.
    ScriptedServer server;
    DirectSearch window(server.Host());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Loading two jobs first gives each case rows to keep or lose, and brings the table back
        // after a case that closed or replaced it.
        server.Enqueue(JsonReply(kTwoJobs));
        window.Search(QStringLiteral("1"));
        ASSERT_EQ(window.form->FDMemTable1->RecordCount(), 2);
        // Drops what the preparing search may have reported, so the check below sees the boxes of
        // the tested reply alone.
        window.errors.clear();

        server.Enqueue(c.reply);
        window.Search(QStringLiteral("1"));
        EXPECT_EQ(window.errors, c.box.isEmpty() ? QStringList() : QStringList(c.box));
        switch (c.table) {
            case TTable::Unchanged:
                EXPECT_EQ(window.GridColumn(0), QStringList({"1", "2"}));
                break;
            case TTable::ClosedWithoutFields:
                EXPECT_FALSE(window.form->FDMemTable1->Active());
                // The columns go as well as the rows, unlike in the main window, where an empty
                // array leaves the four titles in place.
                EXPECT_EQ(window.form->FDMemTable1->FieldDefs().Count(), 0);
                EXPECT_EQ(window.form->DBGrid1->model()->rowCount(), 0);
                break;
            case TTable::OneRowOfJob7:
                // The fields follow the reply: a job with nothing but idjob gives a table of one
                // column, although four were loaded just before.
                EXPECT_EQ(window.FieldNames(), QStringList({"idjob"}));
                EXPECT_EQ(window.GridColumn(0), QStringList({"7"}));
                break;
        }
    }
}

TEST(DirectSearchWindow, ATransportFailureShowsItsMessageAndTheNextClickWorks) {
    RefusingPort dead;
    ScriptedServer server;
    DirectSearch window(dead.Host());
    window.Search(QStringLiteral("1"));
    EXPECT_EQ(window.errors, QStringList(RefusedSocketErrorMessage()));

    // SetHost is static and is called after the window was built, so the next click must pick up
    // the new host instead of the one it failed on.
    TJobService::SetHost(server.Host());
    server.Enqueue(JsonReply(kTwoJobs));
    window.Search(QStringLiteral("1"));
    EXPECT_EQ(window.form->FDMemTable1->RecordCount(), 2);
}

TEST(DirectSearchWindow, LoadsTheReferenceServiceJobs) {
    TReferenceService service;
    DirectSearch window(service.Host());

    window.Search(QStringLiteral("11987654321"));
    EXPECT_TRUE(window.errors.isEmpty()) << window.errors.join(u'|').toStdString();
    EXPECT_EQ(window.FieldNames(), QStringList({"idjob", "telefone", "mensagem", "status"}));
    // The counts and first rows in this test are tied to the service's sample data and change with
    // it.
    ASSERT_EQ(window.form->FDMemTable1->RecordCount(), 10);
    EXPECT_EQ(window.GridColumn(0).front(), QStringLiteral("1"));
    EXPECT_TRUE(window.GridColumn(2).front().startsWith(QString::fromUtf8("Olá, Ana!")));

    window.Search(QStringLiteral("+55 85 98765-4321"));
    // A number with a plus, blanks and a hyphen has to survive encoding and decoding to find its
    // rows.
    EXPECT_EQ(window.form->FDMemTable1->RecordCount(), 6);
    EXPECT_EQ(window.GridColumn(1).front(), QStringLiteral("+55 85 98765-4321"));

    // An empty field sends no query at all; the service answers that without an error, and the
    // table ends up closed.
    window.Search(QString());
    EXPECT_TRUE(window.errors.isEmpty());
    EXPECT_FALSE(window.form->FDMemTable1->Active()) << "no number finds no jobs";
}

}  // namespace
