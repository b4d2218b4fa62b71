#include "platform/text/Charset.h"

#include <QStringDecoder>
#include <QStringList>

#include <unicode/ucnv.h>
#include <unicode/uenum.h>

#include <strings.h>
#include <memory>

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

struct EnumerationCloser {
    void operator()(UEnumeration* e) const { uenum_close(e); }
};

QString Unquoted(const QString& name) {
    QString n = name.trimmed();
    if (n.size() >= 2 && n.front() == u'"' && n.back() == u'"') {
        n = n.mid(1, n.size() - 2);
    }
    return n;
}

// ICU's own lookup ignores case and every character that is not a letter or
// a digit ("utf8" finds UTF-8); the registry's rule is case only. So the
// name must also be one of the converter's IANA names, letter for letter.
const char* CanonicalIanaName(const QByteArray& name) {
    if (name.isEmpty()) {
        return nullptr;
    }
    UErrorCode err = U_ZERO_ERROR;
    const char* canonical = ucnv_getCanonicalName(name.constData(), "IANA", &err);
    if (U_FAILURE(err) || !canonical) {
        return nullptr;
    }
    err = U_ZERO_ERROR;
    std::unique_ptr<UEnumeration, EnumerationCloser> names(
        ucnv_openStandardNames(canonical, "IANA", &err));
    if (U_FAILURE(err) || !names) {
        return nullptr;
    }
    while (const char* alias = uenum_next(names.get(), nullptr, &err)) {
        if (U_FAILURE(err)) {
            break;
        }
        if (strcasecmp(alias, name.constData()) == 0) {
            return canonical;
        }
    }
    return nullptr;
}

// Qt's decoder is several times faster than ICU's on large replies and gives
// the same text; the byte order mark is kept as a character.
QStringDecoder Utf8Decoder() {
    return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
}

}  // namespace

QString CharsetFromContentType(const QString& contentType) {
    for (const QString& piece : contentType.split(u';')) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.startsWith(QLatin1String("charset"), Qt::CaseInsensitive)) {
            continue;
        }
        const QStringList parts = trimmed.split(u'=');
        return parts.size() == 2 ? parts[1].trimmed() : QString();
    }
    return QString();
}

bool IsKnownCharset(const QString& name) {
    return CanonicalIanaName(Unquoted(name).toLatin1()) != nullptr;
}

QString DecodeBytewise(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

bool IsUtf8Charset(const QString& name) {
    const char* canonical = CanonicalIanaName(Unquoted(name).toLatin1());
    return canonical && qstrcmp(canonical, "UTF-8") == 0;
}

QString DecodeUtf8(QByteArrayView bytes) {
    return Utf8Decoder().decode(bytes);
}

void DecodeUtf8Into(QByteArrayView bytes, std::u16string& text) {
    QStringDecoder utf8 = Utf8Decoder();
    text.resize(static_cast<std::size_t>(utf8.requiredSpace(bytes.size())));
    const QChar* end = utf8.appendToBuffer(reinterpret_cast<QChar*>(text.data()), bytes);
    text.resize(static_cast<std::size_t>(end - reinterpret_cast<const QChar*>(text.data())));
}

QString DecodeText(const QByteArray& bytes, const QString& charsetName) {
    if (bytes.isEmpty()) {
        return QString();
    }
    const char* canonical = CanonicalIanaName(Unquoted(charsetName).toLatin1());
    if (!canonical) {
        return DecodeBytewise(bytes);
    }
    if (qstrcmp(canonical, "UTF-8") == 0) {
        return DecodeUtf8(bytes);
    }
    if (qstrcmp(canonical, "ISO-8859-1") == 0) {
        return DecodeBytewise(bytes);
    }
    UErrorCode err = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(canonical, &err));
    if (U_FAILURE(err) || !converter) {
        return DecodeBytewise(bytes);
    }
    err = U_ZERO_ERROR;
    const int32_t needed =
        ucnv_toUChars(converter.get(), nullptr, 0, bytes.constData(), bytes.size(), &err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) {
        return DecodeBytewise(bytes);
    }
    QString text(needed, Qt::Uninitialized);
    err = U_ZERO_ERROR;
    ucnv_reset(converter.get());
    ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()), needed, bytes.constData(),
                  bytes.size(), &err);
    if (U_FAILURE(err)) {
        return DecodeBytewise(bytes);
    }
    return text;
}
