/*
 * Checks how the head of an HTTP reply is read, with tables of cases for three steps: a status
 * line to its number, raw header lines to a list of names and values, and such a list to the
 * body's length. Reading keeps the names' case and their repeats; it is the length lookup that
 * ignores case and settles repeats.
 */
#include <gtest/gtest.h>

#include "platform/text/ReplyHead.h"
#include "tests/support/QtPrinters.h"

namespace {

// Digits must follow the first space directly: a second space, or a letter inside the number as in
// 2x0, gives -1, and so does a number too big for an int. A dot ends the number, so 301.5 gives
// 301. The word before the space is not checked.
TEST(ReplyHead, StatusCodeIsTheNumberAfterTheFirstSpace) {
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

// Both HTTP stacks read their header lines through this one function.
TEST(ReplyHead, AppendsEachReceivedHeaderLine) {
    struct Case {
        const char* why;
        QList<QByteArray> lines;
        THeaderList fields;
    } cases[] = {
        {"name and value", {"Content-Type: text/html"}, {{"Content-Type", "text/html"}}},
        {"blanks around name and value go", {" \tX-A \t:  1 \t"}, {{"X-A", "1"}}},
        {"other white space stays", {"X-A: \f1\v"}, {{"X-A", "\f1\v"}}},
        {"an empty value", {"X-A:"}, {{"X-A", ""}}},
        {"the first colon ends the name",
         {"Location: http://h:8080/a"},
         {{"Location", "http://h:8080/a"}}},
        {"a folded line joins the field before it with one space",
         {"X-A: first", "  second", "\tthird"},
         {{"X-A", "first second third"}}},
        {"an empty continuation adds nothing", {"X-A: 1", " \t "}, {{"X-A", "1"}}},
        {"a continuation of an empty value adds no leading space", {"X-A:", " 2"}, {{"X-A", "2"}}},
        {"a line without a colon names no field",
         {"X-A: 1", "Transfer-Encoding", "X-B: 2"},
         {{"X-A", "1"}, {"X-B", "2"}}},
        {"a blank first line is read as a field", {" X-A: 1"}, {{"X-A", "1"}}},
        {"repeated names stay",
         {"Set-Cookie: a=1", "set-cookie: b=2"},
         {{"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case needs an empty list: with a field left from the case before, the blank first
        // line of " X-A: 1" would be joined to it as a continuation.
        THeaderList headers;
        for (const QByteArray& line : c.lines) {
            AppendHeaderLine(headers, line);
        }
        EXPECT_EQ(headers, c.fields);
    }
}

// Repeats must agree, within one value or across fields: "7, 7" and then "7" give 7, but 7 and
// then 8 give no length.
TEST(ReplyHead, ContentLengthIsOnePlainNumber) {
    struct Case {
        THeaderList headers;
        // No value means absent, malformed or contradictory, which stays distinct from a stated
        // length of 0.
        std::optional<qint64> length;
    } cases[] = {
        {{{"Content-Length", "42"}}, 42},
        {{{"content-length", "0"}}, 0},
        {{{"Content-Length", "7, 7"}, {"Content-Length", "7"}}, 7},
        {{{"Content-Length", "7"}, {"Content-Length", "8"}}, std::nullopt},
        {{{"Content-Length", "3x"}}, std::nullopt},
        {{{"Content-Length", "-1"}}, std::nullopt},
        {{{"Content-Length", "2147483648"}}, qint64(2147483648)},
        // Up to 18 digits, which no qint64 overflows; longer is no length,
        // leading zeros or not.
        {{{"Content-Length", "999999999999999999"}}, qint64(999999999999999999)},
        {{{"Content-Length", "0000000000000000042"}}, std::nullopt},
        {{{"Content-Length", "9999999999999999999"}}, std::nullopt},
        {{{"Content-Type", "text/plain"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ContentLength(c.headers), c.length);
    }
}

}  // namespace
