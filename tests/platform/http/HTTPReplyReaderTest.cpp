#include <gtest/gtest.h>

#include <cstring>

#include "platform/http/HTTPReplyReader.h"
#include "platform/http/IdException.h"
#include "tests/support/QtPrinters.h"

namespace {

struct TReadReply {
    THTTPReplyHead head;
    QByteArray body;
    bool closed = false;
    bool unread = false;
};

TReadReply ReadReply(const QByteArray& raw, qsizetype piece) {
    TMemoryByteSource source(raw, piece);
    THTTPReplyReader reader(source);
    TReadReply reply;
    reply.head = reader.ReadHead();
    reply.body = reader.ReadBody(reply.head);
    reply.closed = reader.PeerClosed();
    reply.unread = reader.HasUnreadBytes();
    return reply;
}

const qsizetype kPieces[] = {1, 3, 1 << 20};

TEST(HTTPReplyReader, StatusCodeIsTheNumberAfterTheFirstSpace) {
    struct Case {
        const char* line;
        int code;
    } cases[] = {
        {"HTTP/1.1 200 OK", 200},
        {"HTTP/1.1 404", 404},
        {"HTTP/1.0 301.5 Moved", 301},
        {"HTTP/1.1 abc OK", -1},
        {"HTTP/1.1", -1},
        {"HTTP/1.1  200 OK", -1},
        {"", -1},
        {"HTTP/1.1 99999999999 Big", -1},
        {"HTTP/1.1 2x0 OK", -1},
        {"garbage 302 here", 302},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(StatusCodeOf(c.line), c.code);
    }
}

TEST(HTTPReplyReader, FindsTheEndOfTheBodyByTheMessageLengthRules) {
    struct Case {
        const char* why;
        QByteArray raw;
        int code;
        QByteArray body;
        bool closed;
        bool unread;
    } cases[] = {
        {"Content-Length stops at its count",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", 200, "hello", false, true},
        {"chunked, with an extension and upper-case hex",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=x\r\nhello\r\n"
         "B\r\n, chunked!!\r\n0\r\n\r\n",
         200, "hello, chunked!!", false, false},
        {"chunked wins over Content-Length",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
         "3\r\nabc\r\n0\r\n\r\n",
         200, "abc", false, false},
        {"a transfer coding other than chunked runs to the close",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nContent-Length: 1\r\n\r\nabc", 200,
         "abc", true, false},
        {"multipart ends with the line of its closing boundary",
         "HTTP/1.1 200 OK\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
         "--b1\r\n\r\npart --b1-- inside\r\n--b1--\r\nAFTER",
         200, "--b1\r\n\r\npart --b1-- inside\r\n--b1--\r\n", false, true},
        {"no length: the body runs to the close",
         "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nall of it", 200, "all of it", true,
         false},
        {"a Content-Length that is no number counts as none",
         "HTTP/1.1 200 OK\r\nContent-Length: 3x\r\n\r\nabcdef", 200, "abcdef", true, false},
        {"204 has no body whatever follows", "HTTP/1.1 204 No Content\r\n\r\nstray", 204, "", false,
         true},
        {"304 has no body", "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n", 304, "",
         false, false},
        {"a 100 reply is passed over",
         "HTTP/1.1 100 Continue\r\nX-A: 1\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\n"
         "ok",
         201, "ok", false, false},
        {"a close mid-body ends the body there",
         "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", 200, "partial", true, false},
        {"a close mid-chunk ends the body there",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n10\r\nabc", 200,
         "helloabc", true, false},
        {"a close mid-headers ends the reply there",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-Cut: ha", 200, "", true, false},
    };
    for (const Case& c : cases) {
        for (qsizetype piece : kPieces) {
            SCOPED_TRACE(testing::Message() << c.why << ", pieces of " << piece);
            const TReadReply reply = ReadReply(c.raw, piece);
            EXPECT_EQ(reply.head.statusCode, c.code);
            EXPECT_EQ(reply.body, c.body);
            EXPECT_EQ(reply.closed, c.closed);
            if (piece > c.raw.size()) {
                // Only bytes already received can be seen as left over.
                EXPECT_EQ(reply.unread, c.unread);
            }
        }
    }
}

TEST(HTTPReplyReader, JoinsFoldedHeadersAndChunkedTrailers) {
    for (qsizetype piece : kPieces) {
        SCOPED_TRACE(piece);
        const TReadReply reply = ReadReply(
            "HTTP/1.1 200 OK\r\nX-Folded: first\r\n  second\r\n\tthird\r\n"
            "Transfer-Encoding: chunked\n\n2\r\nhi\r\n0\r\nX-Trailer: t1\r\nX-More: a\r\n "
            "b\r\n\r\n",
            piece);
        EXPECT_EQ(reply.head.statusLine, QByteArray("HTTP/1.1 200 OK"));
        EXPECT_EQ(reply.head.Value("x-folded"), QByteArray("first second third"));
        EXPECT_EQ(reply.head.Value("X-Trailer"), QByteArray("t1"));
        EXPECT_EQ(reply.head.Value("X-More"), QByteArray("a b"));
        EXPECT_EQ(reply.body, QByteArray("hi"));
    }
}

TEST(HTTPReplyReader, LineLimitHoldsForEveryLineKind) {
    const QByteArray longest(THTTPReplyReader::MaxLineLength - 4, 'a');  // "X: " + value + ...
    const QByteArray atLimit = "X: " + longest + 'b';                    // 16384 characters
    ASSERT_EQ(atLimit.size(), THTTPReplyReader::MaxLineLength);
    for (qsizetype piece : kPieces) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(
            ReadReply("HTTP/1.1 200 OK\r\n" + atLimit + "\r\nContent-Length: 0\r\n\r\n", piece)
                .head.statusCode,
            200);
        const QByteArray tooLong[] = {
            "HTTP/1.1 200 OK\r\n" + atLimit + "c\r\n\r\n",
            "HTTP/1.1 200 OK " + QByteArray(THTTPReplyReader::MaxLineLength, 'x') + "\r\n\r\n",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" + atLimit +
                "\r\nx\r\n0\r\n\r\n",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n" + atLimit + "c\r\n\r\n",
            // No line end ever comes: the limit is met while reading, not at the close.
            "HTTP/1.1 200 OK\r\n" + QByteArray(3 * THTTPReplyReader::MaxLineLength, 'y'),
        };
        for (const QByteArray& raw : tooLong) {
            EXPECT_THROW(ReadReply(raw, piece), EIdReadLnMaxLineLengthExceeded);
        }
    }
}

TEST(HTTPReplyReader, RefusesWhatCannotBeAReply) {
    EXPECT_THROW(ReadReply("", 1), EIdConnClosedGracefully);
    EXPECT_THROW(ReadReply("HTTP/1.1 100 Continue\r\n\r\n", 1), EIdConnClosedGracefully)
        << "the final reply never came";
    const QByteArray badChunks[] = {
        "zz\r\nhello\r\n0\r\n\r\n",
        "\r\nhello\r\n0\r\n\r\n",
        "3\r\nhello\r\n0\r\n\r\n",  // the chunk is longer than its size says
        "FFFFFFFFFFFFFFFFFF\r\n",
    };
    for (const QByteArray& chunks : badChunks) {
        SCOPED_TRACE(chunks.toStdString());
        try {
            ReadReply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks, 1 << 20);
            ADD_FAILURE() << "no failure";
        } catch (const EIdException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid chunked transfer coding."));
        }
    }
}

}  // namespace
