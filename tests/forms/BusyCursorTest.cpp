// The wait cursor while a search holds either window: seen from inside the
// search (the table's loads tell the views as they happen), gone again on
// every way out, and never over an error box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <vector>

#include "forms/Pesquisar.h"
#include "forms/main.h"
#include "platform/data/DataSource.h"
#include "tests/forms/ServiceRedirect.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SystemCodes.h"

namespace {

// The shape the application's cursor is forced to; none when it is not.
std::optional<Qt::CursorShape> ForcedCursor() {
    // Qt keeps override cursors on a stack and returns the top one, or null when the stack is
    // empty. So an empty result means that every cursor set has been taken back.
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor ? std::optional(cursor->shape()) : std::nullopt;
}

// A view of the window's table that notes the cursor at every change.
class CursorWatch : public TDataLink {
  public:
    // Off at first, so that changes made while the window is set up are not recorded.
    bool watching = false;
    std::vector<std::optional<Qt::CursorShape>> seen;

  protected:
    // Runs inside the table's change, so it notes the cursor of that very moment, which could not
    // be read once the click has returned.
    void DataEvent(const TDataEventInfo&) override {
        if (watching) {
            seen.push_back(ForcedCursor());
        }
    }
};

const QByteArray kTwoJobs =
    R"({"rs":[{"idjob":"1","telefone":"5511","mensagem":"Olá","status":"E"},)"
    R"({"idjob":"2","telefone":"5511","mensagem":"Até já","status":"P"}]})";
// The second row's number cannot be read: the load fails half-way.
const QByteArray kUnreadableNumber =
    R"({"rs":[{"idjob":"1","status":"E"},{"idjob":123456789012345678901234,"status":"P"}]})";

// One search and its expected outcome; the reply also decides which server the window is pointed
// at.
struct Case {
    const char* why;
    std::optional<QByteArray> reply;  // none: the connection is refused
    bool loads;                       // the table changes inside the search
    QString box;                      // empty: no error box
};

// Runs every case with a server and a window of its own, so no row, cursor or box is carried over
// from the case before. Works for both windows, which share the member names used here.
template <class TForm>
void ExpectWaitCursorOnlyWhileSearching(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScriptedServer server;
        RefusingPort refusing;
        if (c.reply) {
            server.Enqueue(*c.reply);
        }
        QStringList boxes;
        std::vector<std::optional<Qt::CursorShape>> cursorAtBox;
        // The hook writes to the two lists, which are declared earlier and so outlive the
        // redirect. The cursor is noted inside the hook, at the moment the box would come up.
        const TServiceRedirect redirect = RedirectService(c.reply ? server.Host() : refusing.Host(),
                                                          [&](const QString&, const QString& text) {
                                                              boxes << text;
                                                              cursorAtBox.push_back(ForcedCursor());
                                                          });
        TForm form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        CursorWatch watch;
        // The watch is declared after the form and so is destroyed first, while the data source it
        // is linked to still exists.
        watch.SetDataSource(form.DataSource1);
        form.edTelefone->setText(QStringLiteral("5511"));

        watch.watching = true;
        QTest::mouseClick(form.btPesquisar, Qt::LeftButton);
        watch.watching = false;

        EXPECT_EQ(boxes, c.box.isEmpty() ? QStringList() : QStringList(c.box));
        for (const std::optional<Qt::CursorShape>& shape : cursorAtBox) {
            EXPECT_EQ(shape, std::nullopt) << "the box comes up with the normal cursor";
        }
        // Checks both ways: a case that loads must have caused at least one change, or the loop
        // below would pass with nothing to look at, and a case that does not load must have left
        // the table alone.
        EXPECT_EQ(watch.seen.empty(), !c.loads);
        for (const std::optional<Qt::CursorShape>& shape : watch.seen) {
            EXPECT_EQ(shape, Qt::WaitCursor);
        }
        EXPECT_EQ(ForcedCursor(), std::nullopt) << "restored after the search";
    }
}

// Here an empty reply with status 200 still changes the table, without an error box. The member
// name is matched by case: "RS" does not count as "rs", and the table stays untouched.
TEST(BusyCursor, MainWindowSearch) {
    ExpectWaitCursorOnlyWhileSearching<TfrmPesquisar>({
        {"rows", JsonReply(kTwoJobs), true, ""},
        {"empty reply", ScriptedServer::Response(200, "OK", ""), true, ""},
        {"refused connection", std::nullopt, false,
         "REST request failed: Execution of request terminated with unknown error."},
        {"reply that is not JSON",
         ScriptedServer::Response(404, "Not Found", "<html></html>", {"Content-Type: text/html"}),
         false, "Response content is not valid JSON."},
        {"reply without rs", JsonReply(R"({"RS":[]})"), false,
         "Response RootElement, \"rs\",  is not a valid path for the response JSON."},
        {"exception half-way through the load", JsonReply(kUnreadableNumber), true,
         "'123456789012345678901234' is not a valid integer value."},
    });
}

// In this window an empty reply changes nothing. A status of 500 is reported by its status line
// and its body is not loaded, though it holds two good jobs. The unreadable number has 24 digits,
// more than a 64-bit integer can hold; the table has already changed by then, so this case expects
// both changes and a box.
TEST(BusyCursor, DirectWindowSearch) {
    ExpectWaitCursorOnlyWhileSearching<TfrmMain>({
        {"rows", JsonReply(kTwoJobs), true, ""},
        {"empty reply", ScriptedServer::Response(200, "OK", ""), false, ""},
        {"status that carries nothing", "HTTP/1.1 204 No Content\r\n\r\n", false, ""},
        {"refused connection", std::nullopt, false, RefusedSocketErrorMessage()},
        {"server error", JsonReply(kTwoJobs, 500, "Internal Server Error"), false,
         "HTTP/1.1 500 Internal Server Error."},
        {"reply that is not JSON", JsonReply("<html>{oops</html>"), false,
         "Response content is not valid JSON."},
        {"reply without a job array", JsonReply(R"({"error":"x"})"), false,
         "Invalid class typecast."},
        {"exception half-way through the load", JsonReply(kUnreadableNumber), true,
         "'123456789012345678901234' is not a valid integer value."},
    });
}

}  // namespace
