/*
 * Checks that ParseMediaType splits a Content-Type value into type, subtype and parameters, and
 * never rejects one: malformed pieces are dropped or read as far as they go. A table compares
 * whole results, and a second test covers the lookups on the parsed value.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "platform/text/MediaType.h"
#include "tests/support/QtPrinters.h"

// GoogleTest finds this through the namespace of the argument's type, so it cannot move into the
// unnamed namespace below. The quotes make blanks and empty values visible in a failure.
void PrintTo(const TMediaTypeParameter& parameter, std::ostream* os) {
    *os << parameter.name.toStdString() << "=\"" << parameter.value.toStdString() << '"';
}

namespace {

using TParameters = QList<TMediaTypeParameter>;

TEST(MediaType, TakesAContentTypeApart) {
    // Quotes are read before pieces are split: in boundary="a;b=c" the semicolon belongs to the
    // value. Inside quotes a backslash is dropped and the next byte kept, so \d gives d, while a
    // backslash with nothing after it stays.
    struct Case {
        const char* why;
        QByteArray value;
        QByteArray type;
        QByteArray subtype;
        // The part before the parameters with its letter case and inner blanks kept; only the
        // outer blanks go.
        QByteArray asWritten;
        TParameters parameters;
    } cases[] = {
        {"no parameters", "application/json", "application", "json", "application/json", {}},
        {"type and names lower case, values as sent, blanks trimmed",
         " Text/HTML ; Charset = UTF-8 ;Format=Flowed",
         "text",
         "html",
         "Text/HTML",
         {{"charset", "UTF-8"}, {"format", "Flowed"}}},
        {"blanks around the slash", "text / xml", "text", "xml", "text / xml", {}},
        {"no slash: all type", "text;charset=x", "text", "", "text", {{"charset", "x"}}},
        {"nothing at all", "", "", "", "", {}},
        {"a quoted value holds ';' and '='",
         "multipart/mixed; boundary=\"a;b=c\"; x=1",
         "multipart",
         "mixed",
         "multipart/mixed",
         {{"boundary", "a;b=c"}, {"x", "1"}}},
        {"a backslash passes the next byte through",
         R"(multipart/mixed; boundary="a\"b\\c\d")",
         "multipart",
         "mixed",
         "multipart/mixed",
         {{"boundary", R"(a"b\cd)"}}},
        {"a quote without its end runs to the end of the value",
         "a/b; q=\"x; y=1",
         "a",
         "b",
         "a/b",
         {{"q", "x; y=1"}}},
        {"a lone backslash at the end stays", "a/b; q=\"x\\", "a", "b", "a/b", {{"q", "x\\"}}},
        {"bytes after the closing quote are passed over",
         "a/b; q=\"x\" junk; r=2",
         "a",
         "b",
         "a/b",
         {{"q", "x"}, {"r", "2"}}},
        {"an empty quoted value is a value", "a/b; q=\"\"", "a", "b", "a/b", {{"q", ""}}},
        {"an unquoted value keeps its inner '=' and blanks",
         "a/b; q= x = y ;r=",
         "a",
         "b",
         "a/b",
         {{"q", "x = y"}, {"r", ""}}},
        {"pieces without '=' or without a name are dropped",
         "a/b; flowed; =v;; r=1;",
         "a",
         "b",
         "a/b",
         {{"r", "1"}}},
        {"repeated names are all kept, in order",
         "a/b; r=1; R=2",
         "a",
         "b",
         "a/b",
         {{"r", "1"}, {"r", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const TMediaType media = ParseMediaType(c.value);
        EXPECT_EQ(media.type, c.type);
        EXPECT_EQ(media.subtype, c.subtype);
        EXPECT_EQ(media.asWritten, c.asWritten);
        EXPECT_EQ(media.parameters, c.parameters);
    }
}

TEST(MediaType, ParameterIsTheFirstOfItsName) {
    // The names differ in letter case but are stored in lower case, so both are "boundary" and the
    // first, "one", is returned.
    const TMediaType media = ParseMediaType("Multipart/Mixed; Boundary=one; boundary=two; e=\"\"");
    EXPECT_EQ(media.Essence(), QByteArray("multipart/mixed"));
    EXPECT_EQ(media.Parameter("boundary"), QByteArray("one"));
    EXPECT_EQ(media.Parameter("e"), QByteArray(""));
    // A missing parameter gives no value at all, which keeps it apart from "e", present but empty.
    EXPECT_EQ(media.Parameter("charset"), std::nullopt);
}

}  // namespace
