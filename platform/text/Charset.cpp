#include "platform/text/Charset.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringList>

#include <unicode/ucnv.h>
#include <unicode/uenum.h>

#include <strings.h>
#include <iterator>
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

struct TRegisteredLabel {
    const char* label;  // a registered name or alias
    const char* name;   // the registered name of its character set
};

constexpr TRegisteredLabel kRegisteredLabels[] = {
#include "platform/text/IanaCharsets.inc"
};

// The registry's names compare without regard to case, and only ASCII letters
// have case there; a name beyond ASCII matches no registered one.
QByteArray RegistryKey(QStringView name) {
    for (const QChar c : name) {
        if (c.unicode() > 0x7E) {
            return QByteArray();
        }
    }
    return name.toLatin1().toLower();
}

// Whether ICU lists label, letter for letter but for case, as an IANA name of
// the converter. Its own lookup also ignores every character that is not a letter
// or a digit ("utf8" finds UTF-8), which the registry does not.
bool HasIanaName(const char* converter, const char* label) {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UEnumeration, EnumerationCloser> names(
        ucnv_openStandardNames(converter, "IANA", &err));
    if (U_FAILURE(err) || !names) {
        return false;
    }
    while (const char* name = uenum_next(names.get(), nullptr, &err)) {
        if (U_FAILURE(err)) {
            break;
        }
        if (strcasecmp(name, label) == 0) {
            return true;
        }
    }
    return false;
}

// ICU's converter for the character set of one registry record: the one
// ICU files under a label of the record as an IANA name, else the one that
// has a label of the record among its aliases of any standard.
const char* ConverterFor(const TRegisteredLabel* first, const TRegisteredLabel* last) {
    for (const TRegisteredLabel* l = first; l != last; ++l) {
        UErrorCode err = U_ZERO_ERROR;
        const char* converter = ucnv_getCanonicalName(l->label, "IANA", &err);
        if (U_SUCCESS(err) && converter && HasIanaName(converter, l->label)) {
            return converter;
        }
    }
    for (const TRegisteredLabel* l = first; l != last; ++l) {
        UErrorCode err = U_ZERO_ERROR;
        const char* converter = ucnv_getAlias(l->label, 0, &err);
        if (U_FAILURE(err) || !converter) {
            continue;
        }
        const uint16_t count = ucnv_countAliases(converter, &err);
        for (uint16_t i = 0; i < count && U_SUCCESS(err); ++i) {
            const char* alias = ucnv_getAlias(converter, i, &err);
            if (U_SUCCESS(err) && alias && strcasecmp(alias, l->label) == 0) {
                return converter;
            }
        }
    }
    return nullptr;
}

// Every registered name and alias to ICU's converter for its character set,
// or to null when ICU has none. Built once, on first use.
const QHash<QByteArray, const char*>& RegisteredConverters() {
    static const QHash<QByteArray, const char*> converters = [] {
        QHash<QByteArray, const char*> table;
        const TRegisteredLabel* const end = std::end(kRegisteredLabels);
        for (const TRegisteredLabel* first = std::begin(kRegisteredLabels); first != end;) {
            const TRegisteredLabel* last = first;
            while (last != end && qstrcmp(last->name, first->name) == 0) {
                ++last;
            }
            const char* converter = ConverterFor(first, last);
            for (const TRegisteredLabel* l = first; l != last; ++l) {
                // A label registered twice keeps its first character set.
                const QByteArray key = RegistryKey(QString::fromLatin1(l->label));
                if (!table.contains(key)) {
                    table.insert(key, converter);
                }
            }
            first = last;
        }
        return table;
    }();
    return converters;
}

const char* RegisteredConverter(const QString& name) {
    const QByteArray key = RegistryKey(name);
    return key.isEmpty() ? nullptr : RegisteredConverters().value(key, nullptr);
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
    return RegisteredConverter(Unquoted(name)) != nullptr;
}

QString DecodeBytewise(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

bool IsUtf8Charset(const QString& name) {
    const char* canonical = RegisteredConverter(Unquoted(name));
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
    const char* canonical = RegisteredConverter(Unquoted(charsetName));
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
