/*
 * Checks the scripted server through a real client socket: the bytes it records and sends, and the
 * counters a test can wait on. The client blocks in its own waits while the server works on its
 * thread, so the tests need no event loop.
 */
#include <gtest/gtest.h>

#include <QTcpSocket>

#include <chrono>

#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedServer.h"

namespace {

QByteArray ReadUntilClosed(QTcpSocket& socket) {
    QByteArray all;
    // At most 100 waits of 100 ms, about 10 seconds, so a connection left open cannot hang the
    // test. The final readAll() takes bytes that arrived together with the close.
    for (int i = 0; i < 100 && socket.state() == QAbstractSocket::ConnectedState; ++i) {
        socket.waitForReadyRead(100);
        all += socket.readAll();
    }
    return all + socket.readAll();
}

TEST(ScriptedServer, RecordsRequestsAndRepliesInOrder) {
    ScriptedServer server;
    server.Enqueue(ScriptedServer::Response(200, "OK", "one"), ScriptedServer::Then::KeepOpen);
    server.Enqueue(ScriptedServer::Response(404, "Not Found", "two"));

    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.Port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    // Both requests go out in one write, and KeepOpen on the first reply lets the second be
    // answered on the same connection.
    socket.write(
        "GET /a HTTP/1.1\r\nHost: x\r\n\r\nPOST /b HTTP/1.1\r\nContent-Length: 3\r\n\r\nxyz");
    const QByteArray replies = ReadUntilClosed(socket);

    ASSERT_TRUE(server.WaitForRequests(2));
    EXPECT_EQ(server.Request(0), QByteArray("GET /a HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(server.Request(1), QByteArray("POST /b HTTP/1.1\r\nContent-Length: 3\r\n\r\nxyz"));
    EXPECT_EQ(replies, ScriptedServer::Response(200, "OK", "one") +
                           ScriptedServer::Response(404, "Not Found", "two"));
    EXPECT_EQ(server.ConnectionCount(), 1);
}

TEST(ScriptedServer, WaitUntilSeesEveryCountAndGivesUpAtItsBound) {
    ScriptedServer server;
    server.SetWaitBound(std::chrono::milliseconds(1));
    EXPECT_FALSE(server.WaitUntil([](const ScriptedServer::Tally& t) { return t.requests > 0; }));

    server.SetWaitBound(std::chrono::seconds(5));
    server.Enqueue(ScriptedServer::Response(200, "OK", "one"));
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.Port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("GET /a HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(ReadUntilClosed(socket), ScriptedServer::Response(200, "OK", "one"));
    // The client can see the end of the stream before the server has counted the close, so the
    // tally is waited for.
    EXPECT_TRUE(server.WaitUntil([](const ScriptedServer::Tally& t) {
        return t.requests == 1 && t.connections == 1 && t.closedConnections == 1;
    }));
}

}  // namespace
