// The reader's own rules (those the shared corpus does not exercise), the
// tree it builds, path lookup, the two text forms and ownership.
#include <gtest/gtest.h>

#include <QLocale>

#include "platform/core/Exception.h"
#include "platform/json/JSONValue.h"
#include "platform/text/Charset.h"
#include "tests/support/FailureText.h"
#include "tests/support/QtPrinters.h"

using Reason = TJSONParseError::Reason;

// Found by argument-dependent lookup in the namespace of the reason.
static void PrintTo(Reason why, std::ostream* os) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point at
    // a newly added Reason. Until it has a case here, the line after the switch prints its number.
    switch (why) {
        case Reason::None:
            *os << "None";
            return;
        case Reason::EmptyText:
            *os << "EmptyText";
            return;
        case Reason::UnexpectedEnd:
            *os << "UnexpectedEnd";
            return;
        case Reason::UnexpectedCharacter:
            *os << "UnexpectedCharacter";
            return;
        case Reason::BadWord:
            *os << "BadWord";
            return;
        case Reason::BadNumber:
            *os << "BadNumber";
            return;
        case Reason::UnterminatedString:
            *os << "UnterminatedString";
            return;
        case Reason::ControlCharacter:
            *os << "ControlCharacter";
            return;
        case Reason::BadEscape:
            *os << "BadEscape";
            return;
        case Reason::BadUnicodeEscape:
            *os << "BadUnicodeEscape";
            return;
        case Reason::ExpectedName:
            *os << "ExpectedName";
            return;
        case Reason::ExpectedColon:
            *os << "ExpectedColon";
            return;
        case Reason::ExpectedCommaOrClose:
            *os << "ExpectedCommaOrClose";
            return;
        case Reason::TrailingText:
            *os << "TrailingText";
            return;
        case Reason::TooDeep:
            *os << "TooDeep";
            return;
        case Reason::TooLarge:
            *os << "TooLarge";
            return;
    }
    *os << static_cast<int>(why);
}

namespace {

// Drops the error details for tests that need only the tree. A rejected text gives null, so check
// the result before using it where the input could be refused.
std::unique_ptr<TJSONValue> Parse(const QString& text) {
    return ParseJSONValue(text);
}

QString Repeat(const QString& piece, int times) {
    return piece.repeated(times);
}

// These are joined to the texts as QChar. A NUL inside a narrow literal would end the string
// there, whereas QString("1") + kNul really has two units, and the reader gets to see the second.
const QChar kBom(0xFEFF);
const QChar kNoBreakSpace(0x00A0);
const QChar kNul(0x0000);

// In the tables: the text is taken.
constexpr Reason kAccepted = Reason::None;

// Checks why a text was rejected, and where (in UTF-16 units of the text);
// reason kAccepted: the text is taken.
void ExpectVerdict(const std::unique_ptr<TJSONValue>& value, const TJSONParseError& error,
                   Reason reason, qsizetype offset) {
    // Value and error must agree: a tree comes with Reason::None, null with another reason. The
    // accepted rows all give offset 0, so a successful parse must also leave Offset at 0.
    EXPECT_EQ(value != nullptr, reason == kAccepted);
    EXPECT_EQ(error.Why, reason);
    EXPECT_EQ(error.Offset, offset);
}

struct TextCase {
    const char* why;
    // A QString keeps embedded NULs and can be null as well as empty; the table expects EmptyText
    // for both.
    QString text;
    Reason reason;
    qsizetype offset;  // where the reader stopped
};

// Two rules are easy to miss here. Whitespace may follow a top object or array but not a top
// scalar: "[1]\n" is taken, "12\n" stops at 2. And the offset is that of the first unit that does
// not fit, after skipped blanks, or the length of the text if it ran out: "[1 2]" stops at 3, on
// the 2, and "{ " at 2.
TEST(JSONReaderRules, AcceptsOnlyWhatTheReaderRulesAllow) {
    const TextCase cases[] = {
        {"object followed by blanks and a line break", "{\"rs\":[]} \r\n\t", kAccepted, 0},
        {"array followed by a line break", "[1]\n", kAccepted, 0},
        {"whitespace before a top scalar", " \r\n\t7", kAccepted, 0},
        {"top number followed by a blank", "1 ", Reason::TrailingText, 1},
        {"top number followed by a line break", "12\n", Reason::TrailingText, 2},
        {"top string followed by a blank", "\"a\" ", Reason::TrailingText, 3},
        {"top string followed by CR LF", "\"a\"\r\n", Reason::TrailingText, 3},
        {"top word followed by a line break", "true\n", Reason::TrailingText, 4},
        {"byte order mark alone", QString(kBom), Reason::UnexpectedCharacter, 0},
        {"byte order mark then whitespace only", kBom + QString(" \n"), Reason::UnexpectedEnd, 3},
        {"byte order mark then an object", kBom + QString("{\"rs\":[]}"), kAccepted, 0},
        {"byte order mark then a number", kBom + QString("5"), kAccepted, 0},
        {"whitespace before the byte order mark", QString(" ") + kBom + "{}",
         Reason::UnexpectedCharacter, 1},
        {"two byte order marks", QString(kBom) + kBom + "{}", Reason::UnexpectedCharacter, 1},
        {"no-break space after the top object", QString("{}") + kNoBreakSpace, Reason::TrailingText,
         2},
        {"no-break space before the top object", kNoBreakSpace + QString("{}"),
         Reason::UnexpectedCharacter, 0},
        {"NUL after a number", QString("1") + kNul, Reason::TrailingText, 1},
        {"NUL after an object", QString("{}") + kNul, Reason::TrailingText, 2},
        {"raw NUL inside a string", QString("\"a") + kNul + "b\"", Reason::ControlCharacter, 2},
        {"escaped NUL inside a string", "\"a\\u0000b\"", kAccepted, 0},
        {"form feed is not whitespace", "[\f1]", Reason::UnexpectedCharacter, 1},
        {"vertical tab is not whitespace", "\v[]", Reason::UnexpectedCharacter, 0},
        {"a line of words before the object", "Erro interno\n{\"rs\":[]}",
         Reason::UnexpectedCharacter, 0},
        {"an object followed by a second object", "{\"rs\":[]}{\"rs\":[]}", Reason::TrailingText,
         9},
        {"two objects apart", "{} {}", Reason::TrailingText, 3},
        {"empty text", "", Reason::EmptyText, 0},
        {"null text", QString(), Reason::EmptyText, 0},
        {"whitespace only", " \t\r\n", Reason::UnexpectedEnd, 4},
        {"raw tab inside a string", "[\"a\tb\"]", Reason::ControlCharacter, 3},
        {"missing comma", "[1 2]", Reason::ExpectedCommaOrClose, 3},
        {"missing comma between members", "{\"a\":1 \"b\":2}", Reason::ExpectedCommaOrClose, 7},
        {"trailing comma in an array", "[1,]", Reason::UnexpectedCharacter, 3},
        {"trailing comma in an object", "{\"a\":1,}", Reason::ExpectedName, 7},
        {"member without a value", "{\"a\":}", Reason::UnexpectedCharacter, 5},
        {"name that is not a string", "{a:1}", Reason::ExpectedName, 1},
        {"name without a colon", "{\"a\" 1}", Reason::ExpectedColon, 5},
        {"every number form", "[-0,0.5,1e10,-1.5E-3,1E+2,10,123.456e-7]", kAccepted, 0},
        {"leading zero", "01", Reason::TrailingText, 1},
        {"lone minus", "-", Reason::BadNumber, 1},
        {"point without fraction", "1.", Reason::BadNumber, 2},
        {"fraction without integer", ".5", Reason::UnexpectedCharacter, 0},
        {"exponent without digits", "1e+", Reason::BadNumber, 3},
        {"plus sign", "+1", Reason::UnexpectedCharacter, 0},
        {"all escapes", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e7\"", kAccepted, 0},
        {"lone surrogate escape", "[\"\\uDC00\\uD800\"]", kAccepted, 0},
        {"unknown escape", "[\"\\x41\"]", Reason::BadEscape, 3},
        {"short unicode escape", "[\"\\u12\"]", Reason::BadUnicodeEscape, 6},
        {"non-hex unicode escape", "[\"\\u12G4\"]", Reason::BadUnicodeEscape, 6},
        {"unicode escape cut by the end", "[\"\\u12", Reason::UnterminatedString, 6},
        {"backslash at the end", "[\"a\\", Reason::UnterminatedString, 4},
        {"capitalised word", "True", Reason::UnexpectedCharacter, 0},
        {"cut word", "[nul]", Reason::BadWord, 4},
        {"word cut by the end", "[fals", Reason::BadWord, 5},
        {"single quotes", "['a']", Reason::UnexpectedCharacter, 1},
        {"comment after the array", "[1]//", Reason::TrailingText, 3},
        {"unclosed string", "\"abc", Reason::UnterminatedString, 4},
        {"unclosed nested", "{\"a\":[1,{\"b\":2}", Reason::UnexpectedEnd, 15},
        {"unclosed object", "{ ", Reason::UnexpectedEnd, 2},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.why);
        // Made anew for each row, so that a reason or offset left by the row before cannot satisfy
        // this one.
        TJSONParseError error;
        const auto value = ParseJSONValue(c.text, &error);
        ExpectVerdict(value, error, c.reason, c.offset);
    }
}

// Each level of nesting must be walked without exhausting the stack: parse,
// deep copy, compact text and release all run over 1,000 levels (the asan
// build runs this too).
TEST(JSONReaderRules, NestingUpToOneThousandLevels) {
    const QString arrays = Repeat("[", 1000) + Repeat("]", 1000);
    // The 999 opened objects and the innermost {"a":1} make 1,000 levels. In the mixed text below,
    // each of the 500 pieces opens two levels, an array and an object.
    const QString objects = Repeat("{\"a\":", 999) + "{\"a\":1}" + Repeat("}", 999);
    const QString mixed = Repeat("[{\"a\":", 500) + "0" + Repeat("}]", 500);
    for (const QString& text : {arrays, objects, mixed}) {
        SCOPED_TRACE(text.left(12).toStdString());
        auto value = Parse(text);
        ASSERT_NE(value, nullptr);
        // The inputs have no whitespace and no escapes, so the compact text must equal them unit
        // for unit.
        EXPECT_EQ(value->ToString(), text);
        auto copy = value->Clone();
        // The source goes first, so the text written next can come only from what the copy holds
        // itself.
        value.reset();
        EXPECT_EQ(copy->ToString(), text);
    }

    // 999 times "a." and a last "a" make 1,000 names, one for each level of the objects text,
    // which leads to the innermost 1.
    const QString path = Repeat("a.", 999) + "a";
    auto deepest = Parse(objects);
    ASSERT_NE(deepest->GetValueByPath(path), nullptr);
    EXPECT_EQ(deepest->GetValueByPath(path)->Value(), "1");

    // Rejected at the bracket that opens level 1,001.
    const struct {
        QString text;
        // Counts the units before the offending bracket. {"a": takes five units for one level, so
        // level 1,001 opens at 5000; {"a":[ takes six units for two levels, so 500 pieces come
        // before it and it opens at 3000.
        qsizetype offset;
    } tooDeep[] = {
        {"[" + arrays + "]", 1000},
        {"{\"a\":" + objects + "}", 5 * 1000},
        {Repeat("[", 100000), 1000},
        {Repeat("{\"a\":[", 60000), 6 * 500},
    };
    for (const auto& c : tooDeep) {
        // Only the first 12 units go into the trace, since the longest of these texts has 360,000.
        SCOPED_TRACE(c.text.left(12).toStdString());
        TJSONParseError error;
        const auto value = ParseJSONValue(c.text, &error);
        // The last two texts are never closed, yet the reason is TooDeep and not UnexpectedEnd:
        // the reader gives up at the limit and does not go on to the end.
        ExpectVerdict(value, error, Reason::TooDeep, c.offset);
    }
}

TEST(JSONTree, ObjectKeepsEveryMemberInTextOrder) {
    // The name "rs" comes twice with different values, so the checks can tell which of the two a
    // lookup returns and that neither was merged away.
    auto value = Parse("{\"rs\":[1],\"x\":null,\"rs\":[2]}");
    const auto* object = dynamic_cast<const TJSONObject*>(value.get());
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->Count(), 3);
    EXPECT_EQ(object->Pair(0)->Name(), "rs");
    EXPECT_EQ(object->Pair(1)->Name(), "x");
    EXPECT_TRUE(object->Pair(1)->JsonValue()->IsNull());
    EXPECT_EQ(object->Pair(2)->Name(), "rs");
    EXPECT_EQ(object->Pair(2)->JsonValue()->ToString(), "[2]");
    // An index outside 0 to Count() - 1 gives null instead of failing, on both sides.
    EXPECT_EQ(object->Pair(3), nullptr);
    EXPECT_EQ(object->Pair(-1), nullptr);

    // The first of two equal names wins; letter case matters.
    ASSERT_NE(object->GetValue("rs"), nullptr);
    EXPECT_EQ(object->GetValue("rs")->ToString(), "[1]");
    EXPECT_EQ(object->GetValue("RS"), nullptr);
    // "r" is a prefix of "rs" and must not match: names are compared over their whole length.
    EXPECT_EQ(object->GetValue("r"), nullptr);

    // Walking Pairs() must give the same order as Pair(i). The count after the loop is needed
    // because a range that ended early would pass each comparison made inside it.
    int seen = 0;
    for (const TJSONPair& pair : object->Pairs()) {
        EXPECT_EQ(pair.JsonString()->Value(), object->Pair(seen++)->Name());
    }
    EXPECT_EQ(seen, 3);
}

TEST(JSONTree, ArrayCountAndIndex) {
    auto value = Parse("[\"a\",2,true,false,null,{},[]]");
    const auto* array = dynamic_cast<const TJSONArray*>(value.get());
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->Count(), 7);
    EXPECT_EQ(array->Item(-1), nullptr);
    EXPECT_EQ(array->Item(7), nullptr);

    const TJSONValue* string = array->Item(0);
    const TJSONValue* number = array->Item(1);
    // A number is also a string, by its flag as well as by its class. Code that has to tell them
    // apart must ask IsNumber(), because IsString() is true for both.
    EXPECT_TRUE(string->IsString() && !string->IsNumber());
    EXPECT_TRUE(number->IsString() && number->IsNumber());
    EXPECT_NE(dynamic_cast<const TJSONString*>(number), nullptr);
    EXPECT_NE(dynamic_cast<const TJSONNumber*>(number), nullptr);
    EXPECT_TRUE(array->Item(2)->IsTrue());
    EXPECT_NE(dynamic_cast<const TJSONTrue*>(array->Item(2)), nullptr);
    EXPECT_NE(dynamic_cast<const TJSONFalse*>(array->Item(3)), nullptr);
    EXPECT_NE(dynamic_cast<const TJSONNull*>(array->Item(4)), nullptr);
    // Empty containers are ordinary items with a count of 0, not null.
    EXPECT_EQ(dynamic_cast<const TJSONObject*>(array->Item(5))->Count(), 0);
    EXPECT_EQ(dynamic_cast<const TJSONArray*>(array->Item(6))->Count(), 0);
    EXPECT_FALSE(array->Item(5)->IsString());
}

// Strings of every length and width must come back unchanged, whether read
// directly or through escapes, alone or inside containers.
TEST(JSONTree, StringsComeBackUnchanged) {
    const QString cedilla = QString::fromUtf8("\xC3\xA7");       // ç
    const QString euro = QString::fromUtf8("\xE2\x82\xAC");      // €
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600
    // The samples differ in length and in width: two have 16 and 17 units, ç lies within
    // ISO-8859-1, € is one unit beyond it, and the emoji takes two units. In two samples the wide
    // character comes only after narrow ones, as in "1234567€", so a reader that judged the width
    // by the first characters would fail.
    const QString samples[] = {
        "",
        "enviado",
        "exactly sixteen!",
        "seventeen letters",
        cedilla,
        "Mensagem de confirma" + cedilla + QString::fromUtf8("\xC3\xA3") + "o do pedido 42",
        euro + "8",
        "1234567" + euro,
        "Oi " + grin + " tudo bem? " + euro + " 10,00",
        Repeat("x", 300),
    };
    for (const QString& sample : samples) {
        SCOPED_TRACE(sample.toStdString());
        auto alone = Parse("\"" + sample + "\"");
        ASSERT_NE(alone, nullptr);
        EXPECT_EQ(alone->Value(), sample);
        // The same sample serves as name and as value, so both ways of keeping characters are
        // checked, and the lookup by that name too, including the empty name.
        auto inside = Parse("{\"" + sample + "\":[\"" + sample + "\"]}");
        ASSERT_NE(inside, nullptr);
        const auto* object = dynamic_cast<const TJSONObject*>(inside.get());
        EXPECT_EQ(object->Pair(0)->Name(), sample);
        EXPECT_EQ(object->GetValue(sample)->ToString(), "[\"" + sample + "\"]");

        QString escaped;
        for (QChar c : sample) {
            escaped += QString("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
        auto fromEscapes = Parse("[\"" + escaped + "\"]");
        ASSERT_NE(fromEscapes, nullptr);
        EXPECT_EQ(dynamic_cast<const TJSONArray*>(fromEscapes.get())->Item(0)->Value(), sample);
    }
}

TEST(JSONTree, EscapesGiveTheirCodeUnits) {
    // Hex digits count in either case, so the first two items are equal. The fourth writes one
    // character as two escapes, and the last holds a low and a high surrogate with an x between
    // them.
    auto value = Parse(
        "[\"\\u00e7\",\"\\u00E7\",\"\\\"\\\\\\/\\b\\f\\n\\r\\t\",\"\\ud83d\\ude00\","
        "\"\\uDE00x\\uD83D\"]");
    ASSERT_NE(value, nullptr);
    const auto* array = dynamic_cast<const TJSONArray*>(value.get());
    EXPECT_EQ(array->Item(0)->Value(), QString::fromUtf8("\xC3\xA7"));
    EXPECT_EQ(array->Item(1)->Value(), QString::fromUtf8("\xC3\xA7"));
    EXPECT_EQ(array->Item(2)->Value(), QString("\"\\/\b\f\n\r\t"));
    EXPECT_EQ(array->Item(3)->Value(), QString::fromUtf8("\xF0\x9F\x98\x80"));
    // Unpaired surrogates stay as they are.
    const QString lone = array->Item(4)->Value();
    // Three units are expected: DE00, x and D83D. They are compared by number because no valid
    // UTF-8 literal can express an unpaired surrogate.
    ASSERT_EQ(lone.size(), 3);
    EXPECT_EQ(lone[0].unicode(), 0xDE00);
    EXPECT_EQ(lone[2].unicode(), 0xD83D);
}

TEST(JSONTree, PathLookup) {
    // "rs" and "RS" are both present, so "RS" must give 0 and "Rs" nothing. The member "a.b" is
    // there to show that a dot splits the path: the lookup looks for "a" first and finds nothing.
    auto value = Parse(
        "{\"rs\":[{\"idjob\":\"1\",\"tags\":[\"a\",\"b\"]},{\"idjob\":\"2\"}],\"n\":null,"
        "\"RS\":0,\"a.b\":1,\"x\":{\"y\":{\"z\":true}}}");
    ASSERT_NE(value, nullptr);
    struct PathCase {
        const char* path;
        const char* found;  // compact text of what is found; nullptr: nothing
    };
    // An index may have a plus sign, and the dot after "]" may be left out, but blanks, missing
    // digits and a missing "]" find nothing. So does an index that is negative, past the end or
    // too large for an integer. A name applied to an array, or an index applied to an object,
    // finds nothing either.
    const PathCase cases[] = {
        {"rs[0].idjob", "\"1\""},
        {"rs[1].idjob", "\"2\""},
        {"rs[0].tags[1]", "\"b\""},
        {"rs[0]tags[0]", "\"a\""},
        {"rs[+1].idjob", "\"2\""},
        {"x.y.z", "true"},
        {"n", "null"},
        {"RS", "0"},
        {"rs[2]", nullptr},
        {"rs[-1]", nullptr},
        {"rs[99999999999999999999]", nullptr},
        {"rs[]", nullptr},
        {"rs[x]", nullptr},
        {"rs[0", nullptr},
        {"rs[1 ]", nullptr},
        {"rs.idjob", nullptr},
        {"x[0]", nullptr},
        {"n.x", nullptr},
        {"rs[0].idjob.x", nullptr},
        {"Rs", nullptr},
        {"a.b", nullptr},
        {"missing", nullptr},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        const TJSONValue* found = value->GetValueByPath(c.path);
        // Finding a JSON null is different from finding nothing: "n" gives a value whose text is
        // null, "n.x" gives nullptr.
        if (c.found == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->ToString(), c.found);
        }
    }
    // An empty path gives the value itself, the same object and not a copy.
    EXPECT_EQ(value->GetValueByPath(""), value.get());
    EXPECT_EQ(value->GetValueByPath("rs")->ToString(),
              "[{\"idjob\":\"1\",\"tags\":[\"a\",\"b\"]},{\"idjob\":\"2\"}]");

    // "rs" finds nothing on anything but an object holding it.
    for (const char* text : {"[{\"rs\":[]}]", "{\"Rs\":[]}", "\"rs\"", "12", "null"}) {
        SCOPED_TRACE(text);
        auto other = Parse(text);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->GetValueByPath("rs"), nullptr);
        EXPECT_EQ(other->GetValueByPath(""), other.get());
    }
    auto empty = Parse("{\"rs\":[]}");
    ASSERT_TRUE(empty->GetValueByPath("rs")->IsArray());
    // An empty array is still found, so a caller can tell "no entries" from "no such member".
    EXPECT_EQ(dynamic_cast<const TJSONArray*>(empty->GetValueByPath("rs"))->Count(), 0);
}

// Display texts follow the locale the operator chose; every test here sets
// it and puts the previous one back.
class JSONDisplayText : public ::testing::Test {
  protected:
    // The C locale has a point as its decimal separator, so the expected texts do not depend on
    // the machine's settings.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    // Runs after a fatal failure in the test body as well, so a changed default locale does not
    // leak into later tests.
    void TearDown() override { QLocale::setDefault(previous_); }

    static QString Display(const QString& number) {
        auto value = Parse(number);
        if (!value) {
            // ASSERT cannot be used in a function that returns a value. The failure is recorded,
            // and the empty string lets the caller's table go on to its next row.
            ADD_FAILURE() << "not read: " << number.toStdString();
            return QString();
        }
        return value->Value();
    }

    static QString Failure(const QString& number) {
        auto value = Parse(number);
        // Parsing stays outside the lambda, so the failure text can come only from Value(). If
        // that call succeeds, "no failure" takes its place and shows up in the comparison.
        return FailureText([&] { value->Value(); }).value_or(QStringLiteral("no failure"));
    }

  private:
    // A default-constructed QLocale takes the default locale of that moment. The fixture is
    // constructed before SetUp runs, so this holds the locale from before the test; filled any
    // later, it would hold the C locale.
    QLocale previous_;
};

TEST_F(JSONDisplayText, Numbers) {
    struct NumberCase {
        const char* text;
        const char* shown;
    };
    // Integers keep all their digits up to the limits of a signed 64-bit integer, which a double
    // could not do for 9223372036854775807. Fractions lose trailing zeros, and the long pi comes
    // out with 15 significant digits. A value too small for a double, such as 1e-400, shows as 0,
    // and so does -0, without its sign.
    const NumberCase cases[] = {
        {"12", "12"},
        {"1.0", "1"},
        {"1.50", "1.5"},
        {"-2.25", "-2.25"},
        {"0.1", "0.1"},
        {"1e3", "1000"},
        {"2.5E-2", "0.025"},
        {"1234567", "1234567"},
        {"12345678901", "12345678901"},
        {"123456789012", "123456789012"},
        {"-12345678901", "-12345678901"},
        {"9223372036854775807", "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"3.14159265358979323846", "3.14159265358979"},
        {"1e-400", "0"},
        {"-0", "0"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Display(c.text), c.shown);
    }
}

TEST_F(JSONDisplayText, NumbersThatCannotBeShownFail) {
    // These numbers are valid JSON, so the reader takes them and only the conversion in Value()
    // fails. 9223372036854775808 is one more than the largest integer shown in the test above. An
    // exponent does not settle the wording: 1000000000000e5 gets the integer message, 1e400 the
    // floating point one.
    EXPECT_EQ(Failure("12345678901234567890123"),
              "'12345678901234567890123' is not a valid integer value");
    EXPECT_EQ(Failure("9223372036854775808"), "'9223372036854775808' is not a valid integer value");
    EXPECT_EQ(Failure("1000000000000e5"), "'1000000000000e5' is not a valid integer value");
    EXPECT_EQ(Failure("1e400"), "'1e400' is not a valid floating point value");
    EXPECT_EQ(Failure("-1.5e400"), "'-1.5e400' is not a valid floating point value");
}

// Only the decimal separator is the operator's: digits, the minus sign, the
// exponent and the absence of group separators stay as the service sent them.
TEST_F(JSONDisplayText, OnlyTheDecimalSeparatorFollowsTheLocale) {
    struct LocaleCase {
        const char* locale;
        const char* separator;
    };
    const LocaleCase locales[] = {
        {"en_US", "."}, {"de_DE", ","},      {"pt_BR", ","},
        {"sv_SE", ","}, {"ar_EG", "\u066B"}, {"fa_IR", "\u066B"},
    };
    for (const LocaleCase& l : locales) {
        SCOPED_TRACE(l.locale);
        // Replaces the C locale that SetUp chose. Value() has to use the default in force when it
        // is called, so this must come before the Display calls below.
        QLocale::setDefault(QLocale(QString::fromLatin1(l.locale)));
        // U+066B takes more than one byte in a narrow string, so the separator is decoded as UTF-8
        // and not byte by byte.
        const QString sep = QString::fromUtf8(l.separator);
        EXPECT_EQ(Display("12"), "12");
        EXPECT_EQ(Display("-2.25"), "-2" + sep + "25");
        EXPECT_EQ(Display("1234567"), "1234567");
        EXPECT_EQ(Display("1234567.25"), "1234567" + sep + "25");
        EXPECT_EQ(Display("2.0"), "2");
        // The exponent is shown with its plus sign although the input has none, and the separator
        // changes in this form too.
        EXPECT_EQ(Display("-1.5e21"), "-1" + sep + "5e+21");
        EXPECT_EQ(Display("123456789012"), "123456789012");
    }
}

TEST_F(JSONDisplayText, WordsStringsAndContainers) {
    auto value = Parse("[\"texto\",true,false,null,{\"a\":1},[1]]");
    const auto* array = dynamic_cast<const TJSONArray*>(value.get());
    EXPECT_EQ(array->Item(0)->Value(), "texto");
    EXPECT_EQ(array->Item(1)->Value(), "true");
    EXPECT_EQ(array->Item(2)->Value(), "false");
    EXPECT_EQ(array->Item(3)->Value(), "null");
    // Containers give an empty display text, just as an empty string does. Their contents are
    // available through ToString().
    EXPECT_EQ(array->Item(4)->Value(), "");
    EXPECT_EQ(array->Item(5)->Value(), "");
}

TEST(JSONCompactText, WritesWithoutWhitespaceAndEscapesOnlyQuotes) {
    auto value = Parse(
        "{ \"a\" : [ 1 , -1.50E+3 , \"x\\\"y\" , true , false , null , { } , [ ] ] ,\n"
        "  \"b\\\\c\\\"\" : \"l\\ne\\t\\u0001\" }");
    ASSERT_NE(value, nullptr);
    // Numbers keep their spelling, so -1.50E+3 is not turned into -1500. The line break, the tab
    // and U+0001 come out raw, and the reader refuses raw control characters inside strings, so
    // compact text with them cannot be parsed again.
    EXPECT_EQ(value->ToString(),
              "{\"a\":[1,-1.50E+3,\"x\\\"y\",true,false,null,{},[]],"
              "\"b\\c\\\"\":\"l\ne\t\x01\"}");
    EXPECT_EQ(Parse("\"say \\\"oi\\\"\"")->ToString(), "\"say \\\"oi\\\"\"");
    // The two backslashes in the JSON text stand for one in the value, and that one is written
    // back alone.
    EXPECT_EQ(Parse("\"a\\\\b\"")->ToString(), "\"a\\b\"");
    EXPECT_EQ(Parse(QString::fromUtf8("\"\xF0\x9F\x98\x80 \\\"\xC3\xA7\\\" x\""))->ToString(),
              QString::fromUtf8("\"\xF0\x9F\x98\x80 \\\"\xC3\xA7\\\" x\""));
}

TEST(JSONOwnership, DetachedValueOutlivesItsTree) {
    const QString message = "Mensagem longa o bastante para ficar fora do valor " + Repeat("x", 40);
    auto root = Parse("{\"status\":\"ok\",\"rs\":[{\"idjob\":\"1\",\"mensagem\":\"" + message +
                      "\"}],\"n\":null}");
    ASSERT_NE(root, nullptr);
    // The call takes over the whole tree and hands back only the part at the path. The checks that
    // follow need the characters of the message, so these must outlive the root and its other
    // members.
    auto rs = DetachValueByPath(std::move(root), "rs");
    ASSERT_NE(rs, nullptr);
    ASSERT_TRUE(rs->IsArray());
    // The detached value is now the root of its own lookups, so the path starts with the index.
    EXPECT_EQ(rs->GetValueByPath("[0].mensagem")->Value(), message);
    EXPECT_EQ(rs->ToString(), "[{\"idjob\":\"1\",\"mensagem\":\"" + message + "\"}]");

    // Detaching from a detached value works the same; null counts as found.
    auto text = DetachValueByPath(std::move(rs), "[0].mensagem");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Value(), message);
    auto null = DetachValueByPath(Parse("{\"rs\":null}"), "rs");
    ASSERT_NE(null, nullptr);
    EXPECT_TRUE(null->IsNull());

    // A name that is not there gives null, and the tree passed in is gone all the same, since the
    // call owned it.
    EXPECT_EQ(DetachValueByPath(Parse("{\"RS\":[]}"), "rs"), nullptr);
    EXPECT_EQ(DetachValueByPath(nullptr, "rs"), nullptr);
    auto whole = Parse("[1]");
    // The address is taken before the move, because whole is empty afterwards. With an empty path
    // the same object must come back, not a copy of it.
    const TJSONValue* address = whole.get();
    EXPECT_EQ(DetachValueByPath(std::move(whole), "").get(), address);
}

TEST(JSONUtf8, BytesGiveTheTreeOfTheirDecodedText) {
    // Offsets count UTF-16 units of the decoded text: a byte order mark is
    // one, a letter of two or three bytes one, of four bytes two, and each
    // malformed sequence here one U+FFFD.
    struct Case {
        const char* why;
        // A sequence cut off by the end of the bytes adds nothing to the text: after {"rs":[]} it
        // is accepted, and in the unterminated string the stop is at 5, right after abc. The byte
        // FF in the same place is one unit and is rejected at 9.
        QByteArray bytes;
        Reason reason;
        // For the row with letters of two, three and four bytes, the bracket after tru is unit 11:
        // the letters take 1, 1 and 2 units. Counted in bytes it would be 16.
        qsizetype offset;
    } cases[] = {
        {"plain ASCII", R"({"rs":[{"idjob":"1","n":-1.5e3,"t":true,"f":false,"z":null}]})",
         kAccepted, 0},
        {"letters outside ASCII, one and two units",
         "{\"rs\":[\"a\xc3\xa7\xc3\xa3o\", \"\xe2\x82\xac\xf0\x9f\x98\x80 e mais texto aqui\"]}",
         kAccepted, 0},
        {"escapes beside letters outside ASCII", "[\"\\u00e7\\\"\xc3\xa7\\n\xe2\x82\xac\"]",
         kAccepted, 0},
        {"a name outside ASCII, twice", "{\"\xc3\xa7\":1,\"\xc3\xa7\":2}", kAccepted, 0},
        {"byte order mark before the text", "\xef\xbb\xbf{\"rs\":[]}", kAccepted, 0},
        {"byte order mark alone", "\xef\xbb\xbf", Reason::UnexpectedCharacter, 0},
        {"byte order mark inside a string", "[\"\xef\xbb\xbf\"]", kAccepted, 0},
        {"malformed sequences inside a string",
         "[\"\xc3( \xe2\x82 \xed\xa0\x80 \xf4\x90\x80\x80 \xc0\xaf \xff\"]", kAccepted, 0},
        {"truncated sequence before the closing quote", "[\"a\xe2\x82\"]", kAccepted, 0},
        {"noncharacters", "[\"\xef\xbf\xbe\xef\xb7\x90\xf0\x9f\xbf\xbf\"]", kAccepted, 0},
        {"a backslash before a letter outside ASCII", "[\"\\\xc3\xa7\"]", Reason::BadEscape, 3},
        {"a byte outside ASCII between values", "[1,\xc3\xa7]", Reason::UnexpectedCharacter, 3},
        {"a truncated sequence after the top object", "{\"rs\":[]}\xe2\x82", kAccepted, 0},
        {"a malformed byte after the top object", "{\"rs\":[]}\xff", Reason::TrailingText, 9},
        {"unterminated string ending in a truncated sequence", "[\"abc\xe2\x82",
         Reason::UnterminatedString, 5},
        {"control character after letters outside ASCII", "[\"\xc3\xa7\n\"]",
         Reason::ControlCharacter, 3},
        {"rejection after letters of two, three and four bytes",
         "[\"\xc3\xa7\xe2\x82\xac\xf0\x9f\x98\x80\",tru]", Reason::BadWord, 11},
        {"rejection after a byte order mark", "\xef\xbb\xbf{\"a\" 1}", Reason::ExpectedColon, 6},
        {"rejection after malformed sequences", "[\"\xff\xc3(\",1 2]", Reason::ExpectedCommaOrClose,
         9},
        {"bad escape after a malformed byte", "[\"\xff\\x\"]", Reason::BadEscape, 4},
        {"empty", "", Reason::EmptyText, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TJSONParseError bytesError;
        TJSONParseError textError;
        const auto fromBytes = ParseJSONUtf8(c.bytes, &bytesError);
        // Decoding first and parsing the text afterwards is the reference; reading the bytes
        // directly must give the same reason, offset and tree.
        const auto fromText = ParseJSONValue(DecodeUtf8(c.bytes), &textError);
        ExpectVerdict(fromText, textError, c.reason, c.offset);
        ExpectVerdict(fromBytes, bytesError, c.reason, c.offset);
        // ExpectVerdict does not stop the test on a mismatch, so this assertion is what guarantees
        // that fromText is not null when it is used below.
        ASSERT_EQ(fromBytes != nullptr, fromText != nullptr);
        if (fromBytes) {
            EXPECT_EQ(fromBytes->ToString(), fromText->ToString());
        }
    }
}

// Every owner counts in the tree's storage alone: a share handed out keeps
// the characters alive after the values are gone.
TEST(JSONOwnership, StorageShareKeepsTheCharactersAfterTheTree) {
    const QString message = "Mensagem longa o bastante para ficar fora do valor " + Repeat("y", 40);
    auto root = Parse("{\"rs\":[{\"mensagem\":\"" + message + "\"}]}");
    ASSERT_NE(root, nullptr);
    // This points into the tree and does not keep it alive. It must not be used once that tree is
    // released; only the view taken from it further down is read after that.
    const TJSONValue* borrowed = root->GetValueByPath("rs[0].mensagem");
    EXPECT_FALSE(borrowed->Storage()) << "a borrowed value owns nothing";
    EXPECT_FALSE(Parse("\"curto\"")->Storage()) << "an inline value needs no storage";

    const TStorageShare share = root->Storage();
    ASSERT_TRUE(share);
    auto clone = root->Clone();
    EXPECT_EQ(clone->Storage(), share) << "a clone of an owner shares the storage";
    // The view owns nothing either. It remains readable only because share holds the storage,
    // whatever happens to the values.
    const QAnyStringView characters = borrowed->Characters();
    auto rs = DetachValueByPath(std::move(root), "rs");
    // The detached part was a borrowed value inside the root; as a root of its own it now has to
    // own the storage.
    EXPECT_EQ(rs->Storage(), share);
    rs.reset();
    // With root moved away and rs and clone released, share is the last owner. If one of the
    // others were still alive, the next check would prove nothing.
    clone.reset();
    EXPECT_EQ(characters.toString(), message) << "the share alone holds the storage now";
}

TEST(JSONOwnership, CloneIsIndependentOfItsSource) {
    auto root = Parse("{\"rs\":[{\"idjob\":\"1\",\"mensagem\":\"" + Repeat("m", 50) +
                      "\"},"
                      "{\"idjob\":\"2\",\"mensagem\":\"" +
                      QString::fromUtf8("\xE2\x82\xAC") + Repeat("w", 50) + "\"}],\"n\":1.5}");
    ASSERT_NE(root, nullptr);
    const QString expected = root->GetValueByPath("rs")->ToString();
    // The source here is an inner value, which borrows its characters from the root, so the clone
    // must see to it that they stay alive. The second message holds a €, so one of the two lies
    // outside ISO-8859-1.
    auto copy = root->GetValueByPath("rs")->Clone();
    auto whole = root->Clone();
    // Both clones are read only after their source is gone.
    root.reset();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ToString(), expected);
    EXPECT_EQ(copy->GetValueByPath("[1].idjob")->Value(), "2");
    EXPECT_EQ(whole->GetValueByPath("n")->Value(), "1.5");
    // Names repeated in the source stay shared in the copy.
    const auto* array = dynamic_cast<const TJSONArray*>(copy.get());
    // Compares addresses, not texts: "idjob" is written twice in the source, yet both pairs must
    // point to one name object in the copy.
    EXPECT_EQ(dynamic_cast<const TJSONObject*>(array->Item(0))->Pair(0)->JsonString(),
              dynamic_cast<const TJSONObject*>(array->Item(1))->Pair(0)->JsonString());

    // One scalar of each kind, with a short and a long string. None has blanks or escapes, so the
    // same literal serves as input and as expected text.
    for (const char* scalar : {"\"curto\"",
                               "\""
                               "uma mensagem com mais de dezesseis letras"
                               "\"",
                               "42", "true", "null"}) {
        SCOPED_TRACE(scalar);
        auto value = Parse(scalar);
        auto clone = value->Clone();
        value.reset();
        EXPECT_EQ(clone->ToString(), scalar);
    }
}

}  // namespace
