/*
 * Turns a reply body into text. DecodeReplyText has ChooseReplyCharset pick an encoding, drops the
 * byte order mark it reports and decodes the rest. The media type steers the choice: XML types are
 * judged by the document alone, while other types start from the Content-Type charset or a default
 * for the type, which an HTML meta element can then override. Nothing is kept between calls.
 */
#include "platform/http/ReplyText.h"

#include <QList>

#include "platform/text/Charset.h"
#include "platform/text/MediaType.h"
#include "platform/text/WhiteSpace.h"

namespace {

// The text types, text/xml among them, give false here, so ChooseReplyCharset honours their
// charset parameter instead of looking into the document.
bool IsXmlMediaType(const TMediaType& media) {
    const QByteArray full = media.Essence();
    return full == "application/xml" || full == "application/xml-external-parsed-entity" ||
           full == "application/xml-dtd" ||
           (!media.type.isEmpty() && media.type != "text" && media.subtype.endsWith("+xml"));
}

// The encoding pseudo-attribute of an XML declaration at the very start of
// an ASCII-compatible document; empty when there is none.
QByteArray XmlDeclaredEncoding(const QByteArray& body) {
    // The size test guards body[5]. White space must follow the five bytes, so "<?xml-stylesheet"
    // is not taken for a declaration.
    if (!body.startsWith("<?xml") || body.size() < 6 || !IsSpace(body[5])) {
        return {};
    }
    // Without a closing "?>" the whole body is searched.
    const qsizetype end = body.indexOf("?>");
    const QByteArray declaration = body.left(end < 0 ? body.size() : end);
    qsizetype at = 0;
    while ((at = declaration.indexOf("encoding", at)) >= 0) {
        qsizetype i = at + 8;
        const bool afterSpace = at > 0 && IsSpace(declaration[at - 1]);
        // Moving past this hit before any continue keeps the loop from finding it again.
        at = i;
        if (!afterSpace) {
            continue;
        }
        while (i < declaration.size() && IsSpace(declaration[i])) {
            ++i;
        }
        if (i >= declaration.size() || declaration[i] != '=') {
            continue;
        }
        ++i;
        while (i < declaration.size() && IsSpace(declaration[i])) {
            ++i;
        }
        if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) {
            continue;
        }
        // The value must close with the quote that opened it. In <?xml version="1.0"
        // encoding="UTF-8"?> the quotes stand at 29 and 35, so mid(30, 5) gives UTF-8.
        const qsizetype close = declaration.indexOf(declaration[i], i + 1);
        if (close < 0) {
            return {};
        }
        return declaration.mid(i + 1, close - i - 1);
    }
    return {};
}

// The document's own word on its encoding: byte order mark first, then the
// first bytes of "<?xml" in a 16- or 32-bit form, then the declaration.
TReplyCharset XmlCharset(const QByteArray& body) {
    struct Signature {
        QByteArrayView bytes;
        const char* name;
        bool isBom;
    };
    // The first match wins, so UTF-32LE must come before UTF-16LE, whose mark FF FE is also the
    // start of FF FE 00 00. The lengths are spelled out because the patterns contain zero bytes.
    static const Signature signatures[] = {
        {QByteArrayView("\x00\x00\xFE\xFF", 4), "UTF-32BE", true},
        {QByteArrayView("\xFF\xFE\x00\x00", 4), "UTF-32LE", true},
        {QByteArrayView("\xFE\xFF", 2), "UTF-16BE", true},
        {QByteArrayView("\xFF\xFE", 2), "UTF-16LE", true},
        {QByteArrayView("\xEF\xBB\xBF", 3), "UTF-8", true},
        {QByteArrayView("\x00\x00\x00\x3C", 4), "UTF-32BE", false},
        {QByteArrayView("\x3C\x00\x00\x00", 4), "UTF-32LE", false},
        {QByteArrayView("\x00\x3C\x00\x3F", 4), "UTF-16BE", false},
        {QByteArrayView("\x3C\x00\x3F\x00", 4), "UTF-16LE", false},
    };
    for (const Signature& s : signatures) {
        if (body.startsWith(s.bytes)) {
            // Only a mark is reported for removal; the other signatures are the document's own
            // first characters and have to be decoded with it.
            return {QString::fromLatin1(s.name), s.isBom ? s.bytes.size() : 0};
        }
    }
    const QByteArray declared = XmlDeclaredEncoding(body);
    return {declared.isEmpty() ? QStringLiteral("UTF-8") : QString::fromLatin1(declared), 0};
}

bool IsHtmlMediaType(const TMediaType& media) {
    const QByteArray full = media.Essence();
    return full == "text/html" || full == "text/html-sandboxed" || full == "application/xhtml+xml";
}

// The attributes of one tag, from just after its name up to its ">".
struct TAttribute {
    QByteArray name;  // lower case
    QByteArray value;
};

// Leaves i on the closing ">" or at the end of html, so the caller can resume its search there.
// Values keep their case and outer spaces.
QList<TAttribute> TagAttributes(const QByteArray& html, qsizetype& i) {
    QList<TAttribute> attributes;
    const qsizetype n = html.size();
    for (;;) {
        while (i < n && (IsSpace(html[i]) || html[i] == '/')) {
            ++i;
        }
        if (i >= n || html[i] == '>') {
            return attributes;
        }
        const qsizetype nameStart = i;
        while (i < n && !IsSpace(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/') {
            ++i;
        }
        TAttribute attribute{html.mid(nameStart, i - nameStart).toLower(), {}};
        while (i < n && IsSpace(html[i])) {
            ++i;
        }
        if (i < n && html[i] == '=') {
            ++i;
            while (i < n && IsSpace(html[i])) {
                ++i;
            }
            if (i < n && (html[i] == '"' || html[i] == '\'')) {
                const char quote = html[i];
                const qsizetype close = html.indexOf(quote, i + 1);
                // An unclosed quote takes everything up to the end of the input as the value.
                const qsizetype end = close < 0 ? n : close;
                attribute.value = html.mid(i + 1, end - i - 1);
                i = end < n ? end + 1 : n;
            } else {
                const qsizetype valueStart = i;
                // A slash does not end an unquoted value, so content=text/html stays whole.
                while (i < n && !IsSpace(html[i]) && html[i] != '>') {
                    ++i;
                }
                attribute.value = html.mid(valueStart, i - valueStart);
            }
        }
        attributes.append(attribute);
    }
}

// The first charset that a meta element declares, either as its charset
// attribute or as the Content-Type of an http-equiv pair.
QString HtmlMetaCharset(const QByteArray& html) {
    // Lowering changes no byte count, so an offset found in this copy fits html too, from which
    // the values are read.
    const QByteArray lower = html.toLower();
    qsizetype at = 0;
    while ((at = lower.indexOf("<meta", at)) >= 0) {
        qsizetype i = at + 5;
        at = i;
        if (i < html.size() && !IsSpace(html[i]) && html[i] != '/') {
            continue;  // "<metadata" and the like
        }
        QByteArray httpEquiv;
        QByteArray content;
        // The whole tag is parsed before the loop looks at its first attribute, so i is already
        // past them all.
        for (const TAttribute& a : TagAttributes(html, i)) {
            if (a.name == "charset" && !a.value.trimmed().isEmpty()) {
                return QString::fromLatin1(a.value.trimmed());
            }
            if (a.name == "http-equiv") {
                httpEquiv = a.value.trimmed();
            } else if (a.name == "content") {
                content = a.value;
            }
        }
        // Judged only after the loop, because content may stand before http-equiv in the tag.
        if (httpEquiv.compare("content-type", Qt::CaseInsensitive) == 0) {
            const QString charset = CharsetFromContentType(QString::fromLatin1(content));
            if (!charset.isEmpty()) {
                return charset;
            }
        }
        // Resuming at the tag's end keeps a "<meta" inside an attribute value from counting as an
        // element.
        at = i;
    }
    return {};
}

}  // namespace

// The name stays empty when neither header, type nor document gives one, and bomLength is nonzero
// only for a mark XmlCharset found. For example, a bare "text/html" starts as ISO-8859-1, and
// <meta charset="utf-8"> in the body turns that into utf-8.
TReplyCharset ChooseReplyCharset(const QByteArray& contentType, const QByteArray& body) {
    const TMediaType media = ParseMediaType(contentType);
    if (IsXmlMediaType(media)) {
        return XmlCharset(body);
    }
    TReplyCharset charset{CharsetFromContentType(QString::fromLatin1(contentType)), 0};
    if (charset.name.isEmpty()) {
        if (media.Essence() == "application/json" || media.subtype.endsWith("+json")) {
            // JSON text is UTF-8 whatever the header leaves out.
            charset.name = QStringLiteral("UTF-8");
        } else if (media.type == "text") {
            const bool xml = media.subtype == "xml" ||
                             media.subtype == "xml-external-parsed-entity" ||
                             media.subtype.endsWith("+xml");
            charset.name = xml ? QStringLiteral("us-ascii") : QStringLiteral("ISO-8859-1");
        }
    }
    if (IsHtmlMediaType(media)) {
        const QString declared = HtmlMetaCharset(body);
        if (!declared.isEmpty()) {
            charset.name = declared;
        }
    }
    return charset;
}

QString DecodeReplyText(const QByteArray& contentType, const QByteArray& body) {
    const TReplyCharset charset = ChooseReplyCharset(contentType, body);
    // A UTF-8 mark has bomLength 3, so decoding starts at the fourth byte, and a body holding
    // nothing but the mark becomes empty here.
    const QByteArray text = body.mid(charset.bomLength);
    if (text.isEmpty()) {
        // DecodeText writes its terminator into the text it returns, which
        // for no bytes at all is Qt's shared empty string: keep it out of it.
        return QString();
    }
    return DecodeText(text, charset.name);
}
