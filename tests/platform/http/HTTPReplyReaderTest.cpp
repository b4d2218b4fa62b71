/*
 * Checks how an HTTP reply is cut out of a byte stream: where its head and body end, which input
 * is refused and which limits stop the reading. Finite replies go through ReadReply, which feeds
 * them from memory in pieces of a chosen size and gathers what the reader reports, while
 * TEndlessByteSource plays a peer that keeps sending and counts the bytes it gave out. The head
 * must be read before the body, since it decides how the body ends. Failures are compared by
 * exception type or exact text, so a changed message breaks these tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "platform/http/HTTPReplyReader.h"
#include "platform/http/IdException.h"
#include "tests/support/FailureText.h"
#include "tests/support/QtPrinters.h"

namespace {

// What one pass of the reader yields. Both flags are taken after the body: closed tells that the
// peer's close was met, unread that bytes already received lie beyond the reply.
struct TReadReply {
    THTTPReplyHead head;
    QByteArray body;
    bool closed = false;
    bool unread = false;
};

// Reads a single reply from raw. ReadBody goes by the head that ReadHead returned, and it gets
// reply.head itself because chunked trailers are expected in that same head afterwards. PeerClosed
// and HasUnreadBytes are asked last, so they describe the state after the body. An exception from
// either read leaves the function, so no half-filled reply is returned.
TReadReply ReadReply(const QByteArray& raw, qsizetype piece, const THTTPReplyLimits& limits = {}) {
    TMemoryByteSource source(raw, piece);
    THTTPReplyReader reader(source, limits);
    TReadReply reply;
    reply.head = reader.ReadHead();
    reply.body = reader.ReadBody(reply.head);
    reply.closed = reader.PeerClosed();
    reply.unread = reader.HasUnreadBytes();
    return reply;
}

// With 1, line ends and tokens are split between reads; with 3, the splits fall at shifting
// places; 1 << 20 (1,048,576) is larger than the replies used with it, so they can arrive whole.
const qsizetype kPieces[] = {1, 3, 1 << 20};

// The table also fixes which rule wins. A status without a body beats a length (304 with
// Content-Length: 9), and a transfer coding beats Content-Length even when it is not chunked. A
// boundary counts only at the start of a line, and the close is the last resort. Chunk sizes are
// hexadecimal: "10" announces 16 bytes, so when only "abc" arrives before the close, the body is
// "helloabc" and no exception is thrown.
TEST(HTTPReplyReader, FindsTheEndOfTheBodyByTheMessageLengthRules) {
    struct Case {
        const char* why;
        QByteArray raw;
        int code;
        QByteArray body;
        // True when only the end of the stream could end the body, or when the stream ended too
        // early.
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
        {"a quoted boundary may hold \";\"",
         "HTTP/1.1 200 OK\r\nContent-Type: Multipart/Mixed; boundary=\"a;b\"\r\n\r\n"
         "--a;b\r\n\r\nx\r\n--a;b--\r\nAFTER",
         200, "--a;b\r\n\r\nx\r\n--a;b--\r\n", false, true},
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
        {"so are 102, 103 and any other 1xx but 101",
         "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </s.css>\r\n\r\n"
         "HTTP/1.1 199 Whatever\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         200, "ok", false, false},
        {"101 is a final reply", "HTTP/1.1 101 Switching Protocols\r\n\r\nHTTP/1.1 200 OK\r\n\r\n",
         101, "", false, true},
        {"a close mid-body ends the body there",
         "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", 200, "partial", true, false},
        {"a close mid-chunk ends the body there",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n10\r\nabc", 200,
         "helloabc", true, false},
        {"a close among the trailers leaves the body whole",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\nX-T: 1\r\n", 200,
         "hi", true, false},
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

// A continuation line starts with a space or a tab, and its leading blanks shrink to one space, so
// "first", "  second" and a tab with "third" join to "first second third". The head ends in bare
// "\n" line ends here, which have to work like "\r\n".
TEST(HTTPReplyReader, JoinsFoldedHeadersAndChunkedTrailers) {
    for (qsizetype piece : kPieces) {
        SCOPED_TRACE(piece);
        const TReadReply reply = ReadReply(
            "HTTP/1.1 200 OK\r\nX-Folded: first\r\n  second\r\n\tthird\r\n"
            "Transfer-Encoding: chunked\n\n2\r\nhi\r\n0\r\nX-Trailer: t1\r\nX-More: a\r\n "
            "b\r\n\r\n",
            piece);
        EXPECT_EQ(reply.head.statusLine, QByteArray("HTTP/1.1 200 OK"));
        // The lower-case name also checks that the lookup ignores case.
        EXPECT_EQ(reply.head.headers.Value("x-folded"), QByteArray("first second third"));
        EXPECT_EQ(reply.head.headers.Value("X-Trailer"), QByteArray("t1"));
        EXPECT_EQ(reply.head.headers.Value("X-More"), QByteArray("a b"));
        EXPECT_EQ(reply.body, QByteArray("hi"));
    }
}

// The limit counts a line without its line end: 3 characters of "X: ", 16,380 of "a" and the final
// "b" make 16,384 and pass, and one more fails. The lines that are too long cover a header, the
// status line, a chunk size with its extension, a trailer and a line without an end.
TEST(HTTPReplyReader, LineLimitHoldsForEveryLineKind) {
    // The default, which callers of the request helper rely on.
    constexpr qsizetype kLineLength = THTTPReplyLimits{}.MaxLineLength;
    // The strings below are built from kLineLength and would follow a changed default unnoticed;
    // this stops the build instead.
    static_assert(kLineLength == 16384);
    const QByteArray longest(kLineLength - 4, 'a');    // "X: " + value + ...
    const QByteArray atLimit = "X: " + longest + 'b';  // 16384 characters
    ASSERT_EQ(atLimit.size(), kLineLength);
    for (qsizetype piece : kPieces) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(
            ReadReply("HTTP/1.1 200 OK\r\n" + atLimit + "\r\nContent-Length: 0\r\n\r\n", piece)
                .head.statusCode,
            200);
        const QByteArray tooLong[] = {
            "HTTP/1.1 200 OK\r\n" + atLimit + "c\r\n\r\n",
            "HTTP/1.1 200 OK " + QByteArray(kLineLength, 'x') + "\r\n\r\n",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" + atLimit +
                "\r\nx\r\n0\r\n\r\n",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n" + atLimit + "c\r\n\r\n",
            // No line end ever comes: the limit is met while reading, not at the close.
            "HTTP/1.1 200 OK\r\n" + QByteArray(3 * kLineLength, 'y'),
        };
        for (const QByteArray& raw : tooLong) {
            // The type matters for the line without an end: a reader that waited for the close
            // could report EIdConnClosedGracefully, the failure for a head cut short.
            EXPECT_THROW(ReadReply(raw, piece), EIdReadLnMaxLineLengthExceeded);
        }
    }
}

// A cut in the head is a failure even when the lines received would do, as with "Content-Length:
// 0" and no empty line after it. This differs from a cut in the body, where the part that arrived
// is returned.
TEST(HTTPReplyReader, RefusesWhatCannotBeAReply) {
    // A close before the empty line that ends the headers leaves no reply.
    const QByteArray cutShort[] = {
        "",
        "HTTP/1.1 200 OK",
        "HTTP/1.1 200 OK\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-Cut: ha",
        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n",
        "HTTP/1.1 100 Continue\r\n\r\n",  // the final reply never came
        "HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n",
    };
    for (const QByteArray& raw : cutShort) {
        SCOPED_TRACE(raw.toStdString());
        EXPECT_THROW(ReadReply(raw, 1), EIdConnClosedGracefully);
    }
    // An empty size line is not taken as zero. With size 3 before "hello", the reader takes "hel"
    // and finds "lo" where the line end must be. The last size does not fit in 64 bits and has to
    // be reported as bad coding, not as a reply that is too large.
    const QByteArray badChunks[] = {
        "zz\r\nhello\r\n0\r\n\r\n",
        "\r\nhello\r\n0\r\n\r\n",
        "3\r\nhello\r\n0\r\n\r\n",  // the chunk is longer than its size says
        "FFFFFFFFFFFFFFFFFF\r\n",
    };
    for (const QByteArray& chunks : badChunks) {
        SCOPED_TRACE(chunks.toStdString());
        EXPECT_EQ(FailureText<EIdException>([&] {
                      ReadReply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks,
                                1 << 20);
                  }),
                  QStringLiteral("Invalid chunked transfer coding."));
    }
}

// Hands out a head, then the same filler without end; it gives up (closes)
// only after far more bytes than any limit of the tests, so a reader that
// keeps reading is caught by the count of bytes it took.
class TEndlessByteSource : public TByteSource {
  public:
    // filler must not be empty, since Receive divides by its size. head may be, as in the interim
    // reply case, and the stream then starts with the filler.
    TEndlessByteSource(QByteArray head, QByteArray filler)
        : head_(std::move(head)), filler_(std::move(filler)) {}
    // Fills the whole buffer: byte n comes from head_ while n is below its size, and from the
    // repeated filler_ after that. With a head of 3 bytes and a filler of 2, byte 6 is filler_[(6
    // - 3) % 2], the second one. Returning 0 stands for the peer's close.
    qsizetype Receive(char* buffer, qsizetype size) override {
        // Checked only between calls, so the count may end above kGiveUpAfter by less than one
        // buffer.
        if (handedOut_ >= kGiveUpAfter) {
            return 0;
        }
        for (qsizetype i = 0; i < size; ++i, ++handedOut_) {
            buffer[i] = handedOut_ < head_.size()
                            ? head_[handedOut_]
                            : filler_[(handedOut_ - head_.size()) % filler_.size()];
        }
        return size;
    }
    qint64 HandedOut() const { return handedOut_; }
    // 8,388,608 bytes, while the test accepts fewer than 98,304 (65,536 + 2 * 16,384), so a reader
    // that runs on to the close cannot pass.
    static constexpr qint64 kGiveUpAfter = 8 << 20;

  private:
    QByteArray head_;
    QByteArray filler_;
    // Position in the stream and count of bytes in one; it carries over from call to call.
    qint64 handedOut_ = 0;
};

// MaxLineLength is left at its default. Designated initializers must follow the order in which
// THTTPReplyLimits declares its members.
constexpr THTTPReplyLimits kLowLimits{
    .MaxHeaderLines = 4, .MaxHeaderBytes = 100, .MaxInterimReplies = 2, .MaxBodyBytes = 10};

// The status line counts as a header line and the empty line does not, so a status line with three
// headers makes 4 and passes. In the byte case the status line has 15 characters and the header 3
// + 84 = 87, which gives 102 against 100 even without line ends.
TEST(HTTPReplyReader, EveryLimitHoldsAndAReplyAtItPasses) {
    // MaxBodyBytes counts chunk framing too: "2\r\n", "ab\r\n" and "0\r\n" are 3 + 4 + 3 = 10 and
    // pass, and one more data byte makes 11. Trailers count as header lines instead: T and U would
    // have brought a body count to 15, yet the failure expected is the one for the fifth line.
    struct Case {
        const char* why;
        QByteArray raw;
        const char* failure;  // nullptr: read in full
    } cases[] = {
        {"status line and three headers", "HTTP/1.1 200 OK\r\nA: 1\r\nB: 2\r\nC: 3\r\n\r\n",
         nullptr},
        {"a fourth header", "HTTP/1.1 200 OK\r\nA: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\n\r\n",
         "Reply headers too large: more than 4 lines."},
        {"folded lines count", "HTTP/1.1 200 OK\r\nA: 1\r\n 2\r\n 3\r\n 4\r\n\r\n",
         "Reply headers too large: more than 4 lines."},
        {"trailers count with the head",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nT: 1\r\nU: 2\r\nV: 3\r\n\r\n",
         "Reply headers too large: more than 4 lines."},
        {"bytes of the lines", "HTTP/1.1 200 OK\r\nA: " + QByteArray(84, 'a') + "\r\n\r\n",
         "Reply headers too large: more than 100 bytes."},
        {"two interim replies",
         "HTTP/1.1 103 Early Hints\r\n\r\nHTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 None\r\n\r\n",
         nullptr},
        {"a third interim reply",
         "HTTP/1.1 103 A\r\n\r\nHTTP/1.1 103 B\r\n\r\nHTTP/1.1 103 C\r\n\r\nHTTP/1.1 204 "
         "None\r\n\r\n",
         "Too many interim replies: more than 2."},
        {"body to the close at the limit", "HTTP/1.1 200 OK\r\n\r\n0123456789", nullptr},
        {"body to the close past it", "HTTP/1.1 200 OK\r\n\r\n0123456789X",
         "Reply too large: more than 10 bytes."},
        {"Content-Length at the limit", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789",
         nullptr},
        {"a Content-Length past it fails before any byte of the body",
         "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n", "Reply too large: more than 10 bytes."},
        {"chunked at the limit, sizes and line ends counted",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", nullptr},
        {"chunked past it",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         "Reply too large: more than 10 bytes."},
        {"a chunk size past it fails before the chunk",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nB\r\n",
         "Reply too large: more than 10 bytes."},
        {"multipart past it",
         "HTTP/1.1 200 OK\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n0123456789\r\n"
         "--b--\r\n",
         "Reply too large: more than 10 bytes."},
        {"an error reply's body too", "HTTP/1.1 500 Oops\r\nContent-Length: 11\r\n\r\n0123456789X",
         "Reply too large: more than 10 bytes."},
    };
    for (const Case& c : cases) {
        for (qsizetype piece : kPieces) {
            SCOPED_TRACE(testing::Message() << c.why << ", pieces of " << piece);
            // FailureText gives an empty optional when nothing was thrown, which a case without a
            // failure text has to match.
            EXPECT_EQ(FailureText<EIdReplyTooLarge>([&] { ReadReply(c.raw, piece, kLowLimits); }),
                      c.failure ? std::optional(QString::fromLatin1(c.failure)) : std::nullopt);
        }
    }
    // 7FFFFFFFFFFFFFFF is 2^63 - 1, the largest signed 64-bit value, and it follows a chunk that
    // is already counted. A plain sum of the two would overflow, so the check must do without it.
    EXPECT_THROW(ReadReply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n"
                           "7FFFFFFFFFFFFFFF\r\n",
                           1 << 20),
                 EIdReplyTooLarge)
        << "the largest chunk size meets the default limit without overflow";
}

// In the chunk case a round of the filler is 2 + 1000 + 2 + 1 + 2 = 1,007 bytes for one byte of
// body. With the framing counted, 65,536 is passed in the 66th round; with body bytes alone, the
// source would give up after some 8,330 rounds and the limit would not be met.
TEST(HTTPReplyReader, StopsReadingAServerThatSendsWithoutEnd) {
    struct Case {
        const char* why;
        QByteArray head;
        QByteArray filler;
        QString failure;
    } cases[] = {
        {"header lines", "HTTP/1.1 200 OK\r\n", "X-Filler: vvvvvvvv\r\n",
         QStringLiteral("Reply headers too large: more than 1000 lines.")},
        {"interim replies", "", "HTTP/1.1 103 Early Hints\r\n\r\n",
         QStringLiteral("Too many interim replies: more than 50.")},
        {"a body to the close", "HTTP/1.1 200 OK\r\n\r\n", "{",
         QStringLiteral("Reply too large: more than 65536 bytes.")},
        {"empty chunk extensions around one-byte chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
         "1;" + QByteArray(1000, 'e') + "\r\nx\r\n",
         QStringLiteral("Reply too large: more than 65536 bytes.")},
        {"a multipart body that never closes",
         "HTTP/1.1 200 OK\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n", "--b\r\n",
         QStringLiteral("Reply too large: more than 65536 bytes.")},
        {"a closing delimiter line that never ends",
         "HTTP/1.1 200 OK\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b--", " ",
         QStringLiteral("Reply too large: more than 65536 bytes.")},
    };
    // The line limit keeps its default of 16,384. The closing delimiter line grows far longer than
    // that, yet it has to end with the body limit's message.
    const THTTPReplyLimits limits{
        .MaxHeaderLines = 1000, .MaxInterimReplies = 50, .MaxBodyBytes = 65536};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TEndlessByteSource source(c.head, c.filler);
        THTTPReplyReader reader(source, limits);
        // Both calls belong in the lambda: the header and interim cases fail in ReadHead, the
        // others in ReadBody.
        EXPECT_EQ(FailureText<EIdReplyTooLarge>([&] {
                      THTTPReplyHead head = reader.ReadHead();
                      reader.ReadBody(head);
                  }),
                  c.failure);
        // The limit met as the bytes arrive: one read of the reader's at most
        // beyond it, never the whole stream.
        EXPECT_LT(source.HandedOut(), 65536 + 2 * 16384);
    }
}

}  // namespace
