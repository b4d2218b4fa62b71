#include <gtest/gtest.h>

#include "platform/http/ReplyText.h"
#include "tests/support/QtPrinters.h"

namespace {

TEST(ReplyText, ChoosesTheCharsetInItsOrder) {
    const QByteArray cafeUtf8("caf\xC3\xA9");
    const QString cafe = QString::fromUtf8("café");
    // Each byte becomes the character of the same number, so this text has five characters where
    // cafe has four.
    const QString cafeBytewise = QString::fromLatin1(cafeUtf8);
    struct Case {
        const char* why;
        QByteArray contentType;
        // The UTF-16 row has zero bytes in its body and therefore gives its length of 8; taken as
        // a C string it would end after "<".
        QByteArray body;
        QString text;
    } cases[] = {
        {"text/plain defaults to ISO-8859-1", "text/plain", cafeUtf8, cafeBytewise},
        {"charset parameter", "application/json; charset=utf-8", cafeUtf8, cafe},
        {"JSON without charset is UTF-8", "application/json", cafeUtf8, cafe},
        {"so is any +json type", "application/problem+json", cafeUtf8, cafe},
        {"a JSON charset parameter still counts", "application/json; charset=ISO-8859-1", cafeUtf8,
         cafeBytewise},
        {"an unknown type without charset goes byte for byte", "application/octet-stream", cafeUtf8,
         cafeBytewise},
        {"no Content-Type at all", "", cafeUtf8, cafeBytewise},
        {"no bytes in a charset of the converter library", "text/plain; charset=iso-8859-2", "",
         ""},
        {"an unregistered name goes byte for byte", "text/plain; charset=x-nonesuch", cafeUtf8,
         cafeBytewise},
        {"XML without declaration is UTF-8, whatever the header says",
         "application/xml; charset=ISO-8859-1", "<a>" + cafeUtf8 + "</a>",
         QString::fromUtf8("<a>café</a>")},
        {"XML declaration", "application/xml",
         "<?xml version=\"1.0\" encoding='ISO-8859-1'?><a>caf\xE9</a>",
         QString::fromUtf8("<?xml version=\"1.0\" encoding='ISO-8859-1'?><a>café</a>")},
        {"XML byte order mark wins and is no text", "application/atom+xml",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + cafeUtf8,
         QString::fromUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>café")},
        {"XML in UTF-16 without a mark", "image/svg+xml", QByteArray("<\0?\0x\0\xE9\0", 8),
         QString::fromUtf8("<?xé")},
        {"HTML meta charset", "text/html", "<html><meta charset=\"utf-8\">" + cafeUtf8,
         QString::fromUtf8("<html><meta charset=\"utf-8\">café")},
        {"HTML meta http-equiv replaces the header's charset", "text/html; charset=ISO-8859-1",
         "<META HTTP-EQUIV=Content-Type CONTENT='text/html; charset=UTF-8'>" + cafeUtf8,
         QString::fromUtf8(
             "<META HTTP-EQUIV=Content-Type CONTENT='text/html; charset=UTF-8'>café")},
        {"HTML without meta keeps the text default", "text/html", "<metadata>" + cafeUtf8,
         "<metadata>" + cafeBytewise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the trace
        // tells which row it was.
        EXPECT_EQ(DecodeReplyText(c.contentType, c.body), c.text);
    }
}

TEST(ReplyText, TextXmlDefaultsToUsAscii) {
    // The declaration names no encoding, and us-ascii must still come out rather than the UTF-8
    // that application/xml gets.
    const TReplyCharset charset = ChooseReplyCharset("text/xml", "<?xml version=\"1.0\"?><a/>");
    EXPECT_EQ(charset.name, QStringLiteral("us-ascii"))
        << "a text/* XML type takes the header's word, not the declaration's";
    // The +xml suffix is enough to count as XML, even with an empty body.
    EXPECT_EQ(ChooseReplyCharset("text/vnd.x+xml", "").name, QStringLiteral("us-ascii"));
}

}  // namespace
