// What the error box shows when a server's own text reaches it: through the
// main window, a reason phrase full of terminal controls and far too long.
#include <gtest/gtest.h>

#include "tests/forms/WindowDriver.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedServer.h"

namespace {

TEST(ErrorBox, ServerTextIsShownHarmlessAndCut) {
    const QByteArray reason = "Bad\x1b[2J\x85" + QByteArray(1500, 'z');
    ScriptedServer server;
    server.Enqueue(ScriptedServer::Response(500, reason, ""));
    SearchWindow window(server.Host());
    window.Search(QStringLiteral("5511"));

    const QString bad(QChar::ReplacementCharacter);
    const QString message =
        "REST request failed: 500 Bad" + bad + "[2J" + bad + QString(1500, u'z') + ".";
    EXPECT_EQ(window.errors, QStringList{message.left(1000) + "..."});
}

}  // namespace
