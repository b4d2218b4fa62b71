// The texts a value gives: the display text shown in a field, and the compact
// JSON text.
#include "platform/json/JSONValue.h"

#include <QLocale>
#include <QStringView>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "platform/core/Exception.h"
#include "platform/json/JSONArena.h"

using json_detail::Access;
using json_detail::Rep;

// ---------------------------------------------------------------------------
// Display text

namespace {

// Where the first significant digit of a number text stands, as a power of
// ten: tells an overflow from an underflow when the number does not fit a
// double.
long long DecimalMagnitude(std::string_view text) {
    // Counts the exponent p for which the number reads 0.ddd times ten to the p. "123.4e5" has
    // three digits before the point and gives 3 + 5 = 8; "0.00123" has two zeros after the point
    // and gives -2. A result of 0 or less therefore means a size below 1.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    long long position = 0;  // digits before the point, minus leading zeros
    bool seenPoint = false;
    bool significant = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        const char c = text[i];
        if (c == '.') {
            seenPoint = true;
            continue;
        }
        if (!significant) {
            if (c == '0') {
                if (seenPoint) {
                    --position;
                }
                continue;
            }
            significant = true;
        }
        if (!seenPoint) {
            ++position;
        }
    }
    // A text of zeros alone has no first significant digit; the lowest value makes the caller's
    // "<= 0" test take it as zero, whatever its exponent says.
    if (!significant) {
        return std::numeric_limits<long long>::min();
    }
    long long exponent = 0;
    if (i < text.size()) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            negative = text[i] == '-';
            ++i;
        }
        for (; i < text.size(); ++i) {
            // The cap keeps a long exponent from overflowing: "1e99999999999" stops at 1000000000
            // and still counts as huge. The subtraction expects digits only, which holds because
            // NumberDisplay comes here after from_chars has taken the whole text.
            exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    return position + exponent;
}

// Gives a number as the operator sees it, by one of two routes: long texts without a point go
// through a 64-bit integer, the rest through a double. Either way from_chars must use up the whole
// text, otherwise the method throws with the text as it was written.
QString NumberDisplay(const Rep& rep) {
    const QString text = json_detail::CharactersOf(rep);
    const QByteArray latin1 = text.toLatin1();
    // The view and both pointers look into latin1, which therefore has to stay unchanged until the
    // last conversion.
    const std::string_view digits(latin1.constData(), static_cast<std::size_t>(latin1.size()));
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();

    // Fifteen significant digits would round a long identifier: 1234567890123456 would show as
    // 1.23456789012346e+15, but as an integer it keeps its last digit. The twelve characters
    // include a minus sign. There is no second try as a double, so a text beyond the 64-bit range
    // throws, and so does 1234567890e5, where the integer reading stops at the "e".
    if (digits.size() >= 12 && digits.find('.') == std::string_view::npos) {
        std::int64_t integer = 0;
        const auto [end, error] = std::from_chars(first, last, integer);
        if (error != std::errc() || end != last) {
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
        return QString::number(integer);
    }

    double number = 0;
    const auto [end, error] = std::from_chars(first, last, number, std::chars_format::general);
    // Out of range is not refused yet, because from_chars reports it for both ends of the scale
    // and leaves number untouched. The magnitude decides: 1e-400 gives -399 and becomes 0, while
    // 1e400 gives 401 and throws.
    bool valid = end == last && (error == std::errc() || error == std::errc::result_out_of_range);
    if (valid && error == std::errc::result_out_of_range) {
        // Too small to hold reads as zero; too large to hold is no number.
        valid = DecimalMagnitude(digits) <= 0;
        number = 0;
    }
    if (!valid || !std::isfinite(number)) {
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
    if (number == 0) {
        number = 0;  // "-0" shows as 0
    }
    // Of the operator's locale only the decimal separator: its digits, minus
    // sign and group separator would show text the service never sent (an
    // identifier -1234567 with a U+2212 minus, "." groups, or other digits).
    QString shown = QLocale::c().toString(number, 'g', 15);
    const QString separator = QLocale().decimalPoint();
    if (separator != QLatin1String(".")) {
        shown.replace(u'.', separator);
    }
    return shown;
}

}  // namespace

// Only the Number case can throw. Containers leave the switch for the empty text at the end;
// without a default label a compiler can point out a kind that was added to the enum but not here.
QString TJSONValue::Value() const {
    switch (rep_.kind) {
        case TJSONKind::String:
            return json_detail::CharactersOf(rep_);
        case TJSONKind::Number:
            return NumberDisplay(rep_);
        case TJSONKind::True:
            return QStringLiteral("true");
        case TJSONKind::False:
            return QStringLiteral("false");
        case TJSONKind::Null:
            return QStringLiteral("null");
        case TJSONKind::Object:
        case TJSONKind::Array:
            break;
    }
    return QString();
}

// ---------------------------------------------------------------------------
// Compact text

namespace {

// Copies whole stretches between quotes rather than single characters. For a"b it appends a, then
// the escaped quote, then b. The append callback hides the character width, so one loop serves
// both Latin-1 and UTF-16 text.
template <typename Char, typename Append>
void AppendEscapedRuns(const Char* chars, std::size_t count, Append append, QString& out) {
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (chars[i] == Char('"')) {
            append(chars + runStart, i - runStart);
            out += QLatin1StringView("\\\"");
            runStart = i + 1;
        }
    }
    // The rest after the last quote, which is the whole text when there was none and a run of
    // length zero when the text ends in a quote.
    append(chars + runStart, count - runStart);
}

// Serves member names as well as string values. A value without characters takes neither branch
// and comes out as two quotes.
void AppendQuoted(const Rep& rep, QString& out) {
    out += QLatin1Char('"');
    if (json_detail::IsNarrow(rep)) {
        const std::string_view narrow = json_detail::NarrowOf(rep);
        AppendEscapedRuns(
            narrow.data(), narrow.size(),
            [&out](const char* run, std::size_t n) {
                out += QLatin1StringView(run, static_cast<qsizetype>(n));
            },
            out);
    } else if (json_detail::HasCharacters(rep)) {
        // Looking at single UTF-16 units cannot split a character: the halves of a surrogate pair
        // lie in U+D800 to U+DFFF and never equal a quote.
        const QStringView wide = json_detail::WideOf(rep);
        AppendEscapedRuns(
            wide.utf16(), static_cast<std::size_t>(wide.size()),
            [&out](const char16_t* run, std::size_t n) {
                out += QStringView(run, static_cast<qsizetype>(n));
            },
            out);
    }
    out += QLatin1Char('"');
}

// Recursion is bounded by the reader's depth limit: every tree comes from a
// parse or a copy of one.
void AppendCompact(const Rep& rep, QString& out) {
    // Every level appends to the same string, so nested values need no texts of their own on the
    // way.
    switch (rep.kind) {
        case TJSONKind::Object: {
            out += QLatin1Char('{');
            // Goes by position and not by name, so members that bear the same name are all
            // written, in text order.
            for (std::uint32_t i = 0; i < rep.count; ++i) {
                if (i != 0) {
                    out += QLatin1Char(',');
                }
                const TJSONPair* pair = Access::Member(rep, i);
                AppendQuoted(Access::RepOf(*pair->JsonString()), out);
                out += QLatin1Char(':');
                AppendCompact(Access::RepOf(*pair->JsonValue()), out);
            }
            out += QLatin1Char('}');
            return;
        }
        case TJSONKind::Array:
            out += QLatin1Char('[');
            for (std::uint32_t i = 0; i < rep.count; ++i) {
                if (i != 0) {
                    out += QLatin1Char(',');
                }
                AppendCompact(Access::RepOf(*Access::Element(rep, i)), out);
            }
            out += QLatin1Char(']');
            return;
        case TJSONKind::String:
            AppendQuoted(rep, out);
            return;
        // Written from the kept characters and not through NumberDisplay: 1.50 stays 1.50, no
        // locale plays a part, and a number that Value() would refuse is still written.
        case TJSONKind::Number:
            if (json_detail::IsNarrow(rep)) {
                out += json_detail::Latin1Of(rep);
            } else {
                out += json_detail::CharactersOf(rep);
            }
            return;
        case TJSONKind::True:
            out += QLatin1StringView("true");
            return;
        case TJSONKind::False:
            out += QLatin1StringView("false");
            return;
        case TJSONKind::Null:
            out += QLatin1StringView("null");
            return;
    }
}

}  // namespace

QString TJSONValue::ToString() const {
    QString out;
    AppendCompact(rep_, out);
    return out;
}
