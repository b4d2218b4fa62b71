/*
 * Holds THeaderList to being an ordered list of fields, not a map: repeated names stay separate
 * entries, and lookup ignores letter case. Value gives the first match and Values gives all of
 * them in order. Value is empty for an absent field and for an empty one, so only Contains or
 * Values tells them apart.
 */
#include <gtest/gtest.h>

#include "platform/text/HeaderList.h"
#include "tests/support/QtPrinters.h"

namespace {

TEST(HeaderList, LooksNamesUpWithoutRegardToCase) {
    const THeaderList headers = {
        {"Content-Type", "text/html"}, {"Set-Cookie", "a=1"}, {"X-Empty", ""},
        {"set-cookie", "b=2"},         {"SET-COOKIE", "c=3"}, {"Content-Type", "application/json"},
    };
    // The whole name has to match: neither "Content" nor "Content-Type " with its blank finds the
    // field.
    struct Case {
        const char* name;
        QByteArray first;
        QList<QByteArray> all;
        bool contains;
    } cases[] = {
        {"content-type", "text/html", {"text/html", "application/json"}, true},
        {"Set-Cookie", "a=1", {"a=1", "b=2", "c=3"}, true},
        {"x-empty", "", {""}, true},
        {"X-Missing", "", {}, false},
        {"Content", "", {}, false},
        {"Content-Type ", "", {}, false},
        {"", "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(headers.Value(c.name), c.first);
        EXPECT_EQ(headers.Values(c.name), c.all);
        EXPECT_EQ(headers.Contains(c.name), c.contains);
    }
}

TEST(HeaderList, KeepsArrivalOrderAndTheNamesAsSent) {
    THeaderList headers;
    headers.Append("X-A", "1");
    headers.Append("x-b", "2");
    // Last gives the stored entry itself, so "2" grows to "2 more" in place.
    headers.Last().value += " more";
    headers.Append(THeaderList{{"X-Trailer", "t"}, {"x-a", "3"}});
    const THeaderList expected = {
        {"X-A", "1"}, {"x-b", "2 more"}, {"X-Trailer", "t"}, {"x-a", "3"}};
    EXPECT_EQ(headers, expected);
    EXPECT_EQ(headers.Size(), 4);
    EXPECT_EQ(headers.At(2).name, QByteArray("X-Trailer"));
    EXPECT_EQ(headers.Values("X-A"), QList<QByteArray>({"1", "3"}));
    headers.Clear();
    EXPECT_TRUE(headers.IsEmpty());
}

}  // namespace
