// Both HTTP stacks read a reply head by one rule: the same raw bytes give
// the same header list and the same verdict on the bounds, whether libcurl
// reads them off the wire for the main window or the request helper's reader
// takes them from memory. A row where the two must differ says so and why.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/http/HTTPReplyReader.h"
#include "platform/http/IdException.h"
#include "platform/rest/HTTPTransport.h"
#include "platform/rest/RESTException.h"
#include "tests/support/FailureText.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedServer.h"

namespace {

enum class EVerdict {
    Read,         // the head was read; its fields are compared
    TooLarge,     // a bound on the head's lines, bytes or interim replies
    LineTooLong,  // the longest line
    Refused,      // not read as HTTP at all
};

std::ostream& operator<<(std::ostream& out, EVerdict verdict) {
    switch (verdict) {
        case EVerdict::Read:
            return out << "read";
        case EVerdict::TooLarge:
            return out << "too large";
        case EVerdict::LineTooLong:
            return out << "line too long";
        case EVerdict::Refused:
            return out << "refused";
    }
    return out;
}

struct TOutcome {
    EVerdict verdict = EVerdict::Read;
    THeaderList headers;
};

// The main window's stack: a GET that the scripted server answers with raw.
TOutcome MainWindowReads(const QByteArray& raw, const THTTPReplyLimits& bounds) {
    ScriptedServer server;
    server.Enqueue(raw);
    THTTPTransport transport;
    THTTPLimits limits;
    limits.Reply = bounds;
    transport.SetLimits(limits);
    TOutcome outcome;
    const std::optional<QString> failure = FailureText<ERESTException>(
        [&] { outcome.headers = transport.Get(server.Url("/ws/x"), {}).Headers; });
    // The one failure a bound gives on this stack, and libcurl's own for a
    // reply it does not take for HTTP.
    const QString tooLarge = QStringLiteral("REST request failed: Error reading data: (%1) %2")
                                 .arg(EMSGSIZE)
                                 .arg(QString::fromLocal8Bit(std::strerror(EMSGSIZE)));
    const QString refused =
        QStringLiteral("REST request failed: Execution of request terminated with unknown error");
    if (failure == tooLarge) {
        outcome.verdict = EVerdict::TooLarge;
    } else if (failure == refused) {
        outcome.verdict = EVerdict::Refused;
    } else if (failure) {
        ADD_FAILURE() << "main window: " << failure->toStdString();
    }
    return outcome;
}

// The request helper's reader, fed from memory in pieces of piece bytes.
TOutcome HelperReads(const QByteArray& raw, const THTTPReplyLimits& limits, qsizetype piece) {
    TMemoryByteSource source(raw, piece);
    THTTPReplyReader reader(source, limits);
    TOutcome outcome;
    try {
        THTTPReplyHead head = reader.ReadHead();
        (void)reader.ReadBody(head);  // the trailers join the head
        outcome.headers = head.headers;
    } catch (const EIdReplyTooLarge&) {
        outcome.verdict = EVerdict::TooLarge;
    } catch (const EIdReadLnMaxLineLengthExceeded&) {
        outcome.verdict = EVerdict::LineTooLong;
    }
    return outcome;
}

const QByteArray kStatus = "HTTP/1.1 200 OK\r\n";
const QByteArray kEnd = "Content-Length: 0\r\n\r\n";
const QByteArray kChunked = "Transfer-Encoding: chunked\r\n\r\n";

TEST(ReplyHeadStacks, BothStacksReadTheSameHead) {
    // 100 bytes as received: status line 17, "X-A: " and 55 letters with
    // its CR LF 62, Content-Length 19, the blank line 2.
    const QByteArray hundredBytes = kStatus + "X-A: " + QByteArray(55, 'a') + "\r\n" + kEnd;
    const QByteArray interim = "HTTP/1.1 100 Continue\r\nX-I: 1\r\n\r\n";
    struct Row {
        const char* why;
        QByteArray raw;
        THTTPReplyLimits limits;
        EVerdict verdict;
        THeaderList headers;  // when read
        // Where the main window's verdict differs, and why.
        std::optional<EVerdict> mainWindow = std::nullopt;
    } rows[] = {
        {"CR LF line ends",
         kStatus + "X-A: 1\r\n" + kEnd,
         {},
         EVerdict::Read,
         {{"X-A", "1"}, {"Content-Length", "0"}}},
        {"bare LF line ends",
         "HTTP/1.1 200 OK\nX-A: 1\nContent-Length: 0\n\n",
         {},
         EVerdict::Read,
         {{"X-A", "1"}, {"Content-Length", "0"}}},
        {"only one line end goes: a CR before it stays in the value",
         kStatus + "X-A: 1\r\r\n" + kEnd,
         {},
         EVerdict::Read,
         {{"X-A", "1\r"}, {"Content-Length", "0"}}},
        {"a CR inside a value stays",
         kStatus + "X-A: 1\r2\r\n" + kEnd,
         {},
         EVerdict::Read,
         {{"X-A", "1\r2"}, {"Content-Length", "0"}}},
        {"blanks around name and value go",
         kStatus + "X-A:\t 1 \t\r\n" + kEnd,
         {},
         EVerdict::Read,
         {{"X-A", "1"}, {"Content-Length", "0"}}},
        {"a folded line joins the field before it",
         kStatus + "X-A: 1\r\n 2\r\n\t3\r\n" + kEnd,
         {},
         EVerdict::Read,
         {{"X-A", "1 2 3"}, {"Content-Length", "0"}}},
        // libcurl takes a line without a colon for a reply
        // that is not HTTP and ends the transfer; the request helper's
        // callers expect such a line to be passed over, as it always was.
        {"a line without a colon names no field",
         kStatus + "Junk\r\n" + kEnd,
         {},
         EVerdict::Read,
         {{"Content-Length", "0"}},
         EVerdict::Refused},
        {"repeated names stay, in order",
         kStatus + "X-R: a\r\nx-r: b\r\n" + kEnd,
         {},
         EVerdict::Read,
         {{"X-R", "a"}, {"x-r", "b"}, {"Content-Length", "0"}}},
        {"an interim reply's fields are not the reply's",
         interim + kStatus + kEnd,
         {},
         EVerdict::Read,
         {{"Content-Length", "0"}}},
        {"trailers join the fields",
         kStatus + kChunked + "0\r\nX-T: 1\r\n\r\n",
         {},
         EVerdict::Read,
         {{"Transfer-Encoding", "chunked"}, {"X-T", "1"}}},

        {"head bytes at their bound, line ends and the blank line counted",
         hundredBytes,
         {.MaxHeaderBytes = 100},
         EVerdict::Read,
         {{"X-A", QByteArray(55, 'a')}, {"Content-Length", "0"}}},
        {"one head byte past it", hundredBytes, {.MaxHeaderBytes = 99}, EVerdict::TooLarge, {}},
        {"header lines at their bound, the status line counted, the blank line not",
         kStatus + "X-A: 1\r\n" + kEnd,
         {.MaxHeaderLines = 3},
         EVerdict::Read,
         {{"X-A", "1"}, {"Content-Length", "0"}}},
        {"one header line past it",
         kStatus + "X-A: 1\r\nX-B: 2\r\n" + kEnd,
         {.MaxHeaderLines = 3},
         EVerdict::TooLarge,
         {}},
        {"trailers count as header lines",
         kStatus + kChunked + "0\r\nX-T: 1\r\nX-U: 2\r\n\r\n",
         {.MaxHeaderLines = 3},
         EVerdict::TooLarge,
         {}},
        {"interim replies at their bound",
         interim + kStatus + kEnd,
         {.MaxInterimReplies = 1},
         EVerdict::Read,
         {{"Content-Length", "0"}}},
        {"one interim reply past it",
         interim + interim + kStatus + kEnd,
         {.MaxInterimReplies = 1},
         EVerdict::TooLarge,
         {}},
        {"a line at the longest",
         kStatus + "X-A: " + QByteArray(15, 'a') + "\r\n" + kEnd,
         {.MaxLineLength = 20},
         EVerdict::Read,
         {{"X-A", QByteArray(15, 'a')}, {"Content-Length", "0"}}},
        // The request helper's callers are promised a bound on each line;
        // libcurl has its own line bound (100 KB), and the main window's head
        // is bounded by its bytes and lines, so one long line passes there.
        {"a line past the longest",
         kStatus + "X-A: " + QByteArray(16, 'a') + "\r\n" + kEnd,
         {.MaxLineLength = 20},
         EVerdict::LineTooLong,
         {{"X-A", QByteArray(16, 'a')}, {"Content-Length", "0"}},
         EVerdict::Read},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const EVerdict mainVerdict = row.mainWindow.value_or(row.verdict);
        const TOutcome main = MainWindowReads(row.raw, row.limits);
        EXPECT_EQ(main.verdict, mainVerdict) << "main window";
        if (main.verdict == EVerdict::Read && mainVerdict == EVerdict::Read) {
            EXPECT_EQ(main.headers, row.headers) << "main window";
        }
        for (qsizetype piece : {qsizetype(1), row.raw.size()}) {
            const TOutcome helper = HelperReads(row.raw, row.limits, piece);
            EXPECT_EQ(helper.verdict, row.verdict) << "request helper, pieces of " << piece;
            if (helper.verdict == EVerdict::Read && row.verdict == EVerdict::Read) {
                EXPECT_EQ(helper.headers, row.headers) << "request helper, pieces of " << piece;
            }
        }
    }
}

}  // namespace
