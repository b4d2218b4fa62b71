/*
 * Splits a Content-Type value at its first ";" and walks the parameters once with a single index,
 * which QuotedString advances too. Parameter names are stored in lower case and compared exactly,
 * so Parameter finds nothing for a name given in capitals.
 */
#include "platform/text/MediaType.h"

#include "platform/text/WhiteSpace.h"

std::optional<QByteArray> TMediaType::Parameter(QByteArrayView name) const {
    for (const TMediaTypeParameter& parameter : parameters) {
        if (parameter.name == name) {
            return parameter.value;
        }
    }
    return std::nullopt;
}

namespace {

// The quoted string that starts at value[i], a quote; i ends after what was
// read.
QByteArray QuotedString(QByteArrayView value, qsizetype& i) {
    QByteArray text;
    // A backslash moves the index on before the end test, so an escaped quote is taken as text:
    // a\"b gives a"b. A backslash that is the very last byte is kept.
    for (++i; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
        }
        text += value[i];
    }
    return text;
}

}  // namespace

TMediaType ParseMediaType(QByteArrayView value) {
    TMediaType media;
    const qsizetype semicolon = value.indexOf(';');
    media.asWritten = value.first(semicolon < 0 ? value.size() : semicolon).trimmed().toByteArray();
    const QByteArray lower = media.asWritten.toLower();
    const qsizetype slash = lower.indexOf('/');
    if (slash < 0) {
        media.type = lower;
    } else {
        media.type = lower.left(slash).trimmed();
        media.subtype = lower.mid(slash + 1).trimmed();
    }
    if (semicolon < 0) {
        return media;
    }
    // Each pass begins just after a ";" and stops on the next one or at the end; the loop's own
    // increment steps over it.
    for (qsizetype i = semicolon + 1; i < value.size(); ++i) {
        const qsizetype nameStart = i;
        while (i < value.size() && value[i] != '=' && value[i] != ';') {
            ++i;
        }
        const QByteArray name = value.sliced(nameStart, i - nameStart).trimmed().toByteArray();
        if (i == value.size() || value[i] == ';') {
            continue;
        }
        ++i;  // past "="
        while (i < value.size() && IsSpace(value[i])) {
            ++i;
        }
        QByteArray parameterValue;
        if (i < value.size() && value[i] == '"') {
            parameterValue = QuotedString(value, i);
            // Starts on the closing quote. Any ";" inside the quotes is already consumed, so
            // a="x;y"z; b=1 gives a the value x;y, skips z and goes on to b.
            while (i < value.size() && value[i] != ';') {
                ++i;
            }
        } else {
            const qsizetype valueStart = i;
            while (i < value.size() && value[i] != ';') {
                ++i;
            }
            parameterValue = value.sliced(valueStart, i - valueStart).trimmed().toByteArray();
        }
        if (!name.isEmpty()) {
            media.parameters.append({name.toLower(), parameterValue});
        }
    }
    return media;
}
