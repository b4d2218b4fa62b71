#include <gtest/gtest.h>

#include "platform/text/ReplyHead.h"
#include "tests/support/QtPrinters.h"

namespace {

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

}  // namespace
