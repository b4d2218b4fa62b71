/*
 * Writes text as the percent-escapes of its UTF-8 bytes, by two rules that differ over the blank,
 * "*", "~" and a "%" that already starts an escape. PercentEncodeQueryValue leaves its own output
 * unchanged when run on it again, while FormEncode escapes every "%", so a text must pass through
 * it only once.
 */
#include "platform/text/UrlEncoding.h"

#include <QByteArray>

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool IsAsciiAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Takes an unsigned byte because a plain char may be negative, and the shift would then index
// outside kHex; 0xC3 becomes "%C3".
void AppendEscaped(QString& out, unsigned char byte) {
    out += QLatin1Char('%');
    out += QLatin1Char(kHex[byte >> 4]);
    out += QLatin1Char(kHex[byte & 0x0F]);
}

}  // namespace

QString PercentEncodeQueryValue(const QString& value) {
    const QByteArray bytes = value.toUtf8();
    QString out;
    out.reserve(bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (IsAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            // "%41" stays as it is, but in "100%" no digits follow the sign, so it becomes "%25".
            out += QLatin1Char(c);
        } else if (c == '%' && i + 2 < bytes.size() && IsHexDigit(bytes[i + 1]) &&
                   IsHexDigit(bytes[i + 2])) {
            out += QLatin1Char('%');
            out += QLatin1Char(bytes[i + 1]);
            out += QLatin1Char(bytes[i + 2]);
            i += 2;
        } else {
            AppendEscaped(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

QString FormEncode(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (c == ' ') {
            out += QLatin1Char('+');
        } else if (IsAsciiAlnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
            out += QLatin1Char(c);
        } else {
            AppendEscaped(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

QString FormEncodeEntry(const QString& name, const QString& value) {
    return FormEncode(name) + QLatin1Char('=') + FormEncode(value);
}

QString FormEncodeEntry(const QString& entry) {
    // Only the first "=" separates: "a=b=c" gives "a=b%3Dc".
    const qsizetype equals = entry.indexOf(u'=');
    if (equals < 0) {
        return FormEncode(entry);
    }
    return FormEncodeEntry(entry.left(equals), entry.mid(equals + 1));
}
