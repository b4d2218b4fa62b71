/*
 * Checks the path from a Content-Type value to decoded text: CharsetFromContentType picks out a
 * name, IsKnownCharset looks it up, and DecodeText converts the bytes by it. A name that is empty
 * or not registered is no error; decoding then gives one character per byte. The last test walks
 * the registry file in the source tree, so that its names and aliases are held to the same rule as
 * the hand-picked ones.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <vector>

#include "platform/text/Charset.h"
#include "tests/support/QtPrinters.h"

namespace {

// An empty result covers a missing parameter as well as a malformed one. The first piece named
// charset settles the matter: in "charset=; charset=utf-8" it is empty, and the second is not
// tried.
TEST(Charset, NameFromContentType) {
    struct Case {
        const char* contentType;
        const char* name;
        const char* why;
    } cases[] = {
        {"application/json; charset=utf-8", "utf-8", "plain parameter"},
        {"text/html;CHARSET = ISO-8859-1 ", "ISO-8859-1", "any case, blanks trimmed"},
        {"application/json", "", "no parameter"},
        {"", "", "no header"},
        {"text/plain; format=flowed; charset=windows-1252", "windows-1252", "not the first param"},
        {"text/plain; charset", "", "no '=': no name"},
        {"text/plain; charset=a=b", "", "two '=': no name"},
        {"text/plain; charset=; charset=utf-8", "", "only the first charset piece counts"},
        {"text/plain; charset=\"utf-8\"", "\"utf-8\"", "quotes are left to the lookup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CharsetFromContentType(QString::fromUtf8(c.contentType)),
                  QString::fromUtf8(c.name));
    }
}

// Quotes around a name are accepted here, since the parser leaves them on. Common spellings that
// the registry does not list, such as "utf8" and "UTF_8", stay unknown.
TEST(Charset, RegistryLookupIsCaseInsensitiveButOtherwiseExact) {
    struct Case {
        const char* name;
        bool known;
    } cases[] = {
        {"UTF-8", true}, {"utf-8", true},           {"ISO-8859-1", true}, {"latin1", true},
        {"l1", true},    {"windows-1252", true},    {"US-ASCII", true},   {"\"utf-8\"", true},
        {"utf8", false}, {" utf-8x", false},        {"UTF_8", false},     {"x-unknown", false},
        {"", false},     {"ISO_8859-1:1987", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsKnownCharset(QString::fromUtf8(c.name)), c.known);
    }
}

TEST(Charset, DecodesByRegisteredNameElseBytewise) {
    const QByteArray utf8Cedilla("a\xC3\xA7\xC3\xA3o");  // "açao" in UTF-8
    EXPECT_EQ(DecodeText(utf8Cedilla, QStringLiteral("UTF-8")), QString::fromUtf8("ação"));
    EXPECT_EQ(DecodeText(QByteArray("\xE7\xE3"), QStringLiteral("iso-8859-1")),
              QString::fromUtf8("çã"));
    // windows-1252 maps 0x80 to the euro sign; a bytewise decoding would not.
    EXPECT_EQ(DecodeText(QByteArray("\x80"), QStringLiteral("windows-1252")),
              QString(QChar(0x20AC)));
    // The sample has six bytes, two of its letters taking two bytes each. UTF-8 gives four
    // characters, the fallback six, so the size alone tells which one ran.
    EXPECT_EQ(DecodeText(utf8Cedilla, QStringLiteral("utf8")).size(), utf8Cedilla.size())
        << "an unregistered spelling decodes byte for byte";
    // An empty name takes the fallback too: 0x80 becomes U+0080, not the euro sign of
    // windows-1252.
    EXPECT_EQ(DecodeText(QByteArray("\x80\xFF"), QString()), QString::fromUtf8("\u0080\u00FF"));

    const QString withBom = DecodeText(QByteArray("\xEF\xBB\xBF{}"), QStringLiteral("UTF-8"));
    // Five bytes give three characters: the mark and the two braces. The test stops here if the
    // size differs, because the next check indexes into the text.
    ASSERT_EQ(withBom.size(), 3);
    EXPECT_EQ(withBom[0].unicode(), 0xFEFF) << "the byte order mark stays for the reader";

    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape. The byte FF cannot occur in UTF-8; it becomes one replacement character and decoding
    // goes on with the "b".
    EXPECT_EQ(DecodeText(QByteArray("a\xFF"
                                    "b"),
                         QStringLiteral("UTF-8")),
              QString::fromUtf8("a\uFFFDb"));
    // The length is given because the first byte is zero, at which a plain C string would end.
    EXPECT_EQ(DecodeText(QByteArray("\x00\x41", 2), QStringLiteral("UTF-16BE")),
              QStringLiteral("A"));
    for (const char* name : {"UTF-8", "iso-8859-2", "UTF-16BE", "unknown"}) {
        EXPECT_TRUE(DecodeText(QByteArray(), QString::fromLatin1(name)).isEmpty()) << name;
    }
}

// Aliases that the converter library does not file as registry names.
TEST(Charset, RegisteredAliasesDecodeInTheirCharacterSet) {
    // Most bytes here are chosen so that the fallback would give something else: 0xB1 is U+0105 in
    // ISO 8859-2 but U+00B1 byte for byte.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char16_t* text;
    } cases[] = {
        {"ISO_8859-1", "\xE7", u"\u00E7"},    {"ISO_8859-2", "\xB1", u"\u0105"},
        {"ISO_8859-15", "\xA4", u"\u20AC"},   {"csISO885915", "\xA4", u"\u20AC"},
        {"csUTF8", "\xC3\xA7", u"\u00E7"},    {"cswindows1252", "\x80", u"\u20AC"},
        {"CSWINDOWS1252", "\x80", u"\u20AC"}, {"csPC850Multilingual", "\x87", u"\u00E7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeText(c.bytes, QString::fromLatin1(c.name)), QString::fromUtf16(c.text));
    }
}

// One spelling from the registry file, with the registered name of the character set it belongs
// to.
struct RegistryRow {
    QString label;
    QString name;
};

// Gives no rows when the file cannot be opened; the caller has to check for that. Comments, blank
// lines and lines without exactly three columns are passed over, and the third column is not kept.
std::vector<RegistryRow> ReadRegistry() {
    std::vector<RegistryRow> rows;
    QFile file(QStringLiteral(SMSJOBS_SOURCE_DIR "/platform/text/iana-charsets.tsv"));
    if (!file.open(QIODevice::ReadOnly)) {
        return rows;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const QStringList columns = line.split(u'\t');
        if (columns.size() == 3) {
            rows.push_back({columns[0], columns[1]});
        }
    }
    return rows;
}

// Every name and alias of the registry, in any letter case, finds the same
// character set as the registered name: all of them are known or none is, and
// all decode alike.
TEST(Charset, EveryRegisteredNameAndAliasFindsItsCharacterSet) {
    const std::vector<RegistryRow> rows = ReadRegistry();
    // Without rows the loop below would check nothing and the test would pass.
    ASSERT_FALSE(rows.empty()) << "the registry file was not read";
    QByteArray sample;
    // The counter is an int because an unsigned char could never exceed 0xFF and the loop would
    // not end.
    for (int b = 0x20; b <= 0xFF; ++b) {
        sample.append(static_cast<char>(b));
    }
    for (const RegistryRow& row : rows) {
        SCOPED_TRACE(row.label.toStdString() + " of " + row.name.toStdString());
        // A registered name may still be unknown to the lookup. Its aliases must then be unknown
        // too, and there is no decoding to compare.
        const bool known = IsKnownCharset(row.name);
        for (const QString& spelling : {row.label, row.label.toUpper(), row.label.toLower()}) {
            EXPECT_EQ(IsKnownCharset(spelling), known) << spelling.toStdString();
        }
        if (known) {
            EXPECT_EQ(DecodeText(sample, row.label), DecodeText(sample, row.name));
        }
    }
}

}  // namespace
