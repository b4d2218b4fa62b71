/*
 * Turns the raw lines of a reply's head into a status code, a header list and a body length.
 * ReceivedLineText has to come first: AppendHeaderLine strips only spaces and tabs, so a line end
 * left on would stay in the header's value. AppendHeaderLine then builds the list in order of
 * arrival, and ContentLength reads it through CommaSeparatedValues.
 */
#include "platform/text/ReplyHead.h"

#include <limits>

#include "platform/text/WhiteSpace.h"

namespace {

// The longest Content-Length read as a number: every number of 18 digits
// fits a qint64 (whose largest has 19), so reading one cannot overflow. A
// longer one is no length, like any other the rule does not take.
constexpr qsizetype kLengthDigitsMost = std::numeric_limits<qint64>::digits10;

}  // namespace

int StatusCodeOf(QByteArrayView statusLine) {
    const qsizetype space = statusLine.indexOf(' ');
    if (space < 0) {
        return -1;
    }
    qsizetype i = space + 1;
    bool negative = false;
    if (i < statusLine.size() && (statusLine[i] == '+' || statusLine[i] == '-')) {
        negative = statusLine[i] == '-';
        ++i;
    }
    const qsizetype digitsStart = i;
    qint64 value = 0;
    // "HTTP/1.1 404.5 Not Found" gives 404, as reading stops at the dot.
    for (; i < statusLine.size() && statusLine[i] != ' ' && statusLine[i] != '.'; ++i) {
        const char c = statusLine[i];
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
        // Checked after each digit, so value is within int's range before the next multiplication
        // and the qint64 cannot overflow.
        if (value > std::numeric_limits<int>::max()) {
            return -1;
        }
    }
    // Two spaces in a row end here, since the second one stops the loop before any digit.
    if (i == digitsStart) {
        return -1;
    }
    return static_cast<int>(negative ? -value : value);
}

QByteArrayView ReceivedLineText(QByteArrayView received) {
    if (received.endsWith('\n')) {
        received.chop(1);
    }
    if (received.endsWith('\r')) {
        received.chop(1);
    }
    return received;
}

void AppendHeaderLine(THeaderList& headers, QByteArrayView line) {
    // With no field before it to continue, a line that begins with a blank is read as a field
    // itself.
    if (!line.isEmpty() && IsBlank(line.front()) && !headers.IsEmpty()) {
        const QByteArrayView more = WithoutBlanks(line);
        QByteArray& value = headers.Last().value;
        if (!more.isEmpty()) {
            if (!value.isEmpty()) {
                value += ' ';
            }
            value += more;
        }
        return;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon < 0) {
        return;
    }
    headers.Append(WithoutBlanks(line.first(colon)).toByteArray(),
                   WithoutBlanks(line.sliced(colon + 1)).toByteArray());
}

QList<QByteArray> CommaSeparatedValues(const THeaderList& headers, QByteArrayView name) {
    QList<QByteArray> items;
    for (const QByteArray& value : headers.Values(name)) {
        for (const QByteArray& item : value.split(',')) {
            const QByteArray trimmed = item.trimmed();
            if (!trimmed.isEmpty()) {
                items.append(trimmed);
            }
        }
    }
    return items;
}

std::optional<qint64> ContentLength(const THeaderList& headers) {
    const QList<QByteArray> values = CommaSeparatedValues(headers, "Content-Length");
    if (values.isEmpty()) {
        return std::nullopt;
    }
    for (const QByteArray& value : values) {
        // Values are compared as text: "5, 5" gives 5, but "5, 05" gives no length.
        if (value != values.front() || value.size() > kLengthDigitsMost) {
            return std::nullopt;
        }
        // toLongLong would accept a sign, so "+5" has to be turned away here.
        for (char c : value) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
        }
    }
    return values.front().toLongLong();
}
