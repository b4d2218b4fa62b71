// Reply bytes to text by character set name. Names are those of the IANA
// character set registry and its aliases (iana-charsets.tsv, compiled in),
// compared without regard to case and otherwise letter for letter.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

// The charset parameter of a Content-Type value: the value is cut at every
// ";", the first piece that begins with "charset" (any case, blanks trimmed)
// is cut at "=", and when that gives exactly two parts the second one,
// trimmed, is the name. Empty when no name results.
QString CharsetFromContentType(const QString& contentType);

// Whether the name (or a registered alias) names a character set we decode.
// Surrounding double quotes, as a quoted parameter value carries them, are
// not part of the name.
bool IsKnownCharset(const QString& name);

// Decodes bytes in the named character set. A byte order mark stays in the
// text. A name that is not registered, or not decodable here, maps every
// byte to the character of the same code (U+0000 to U+00FF).
QString DecodeText(const QByteArray& bytes, const QString& charsetName);

// Every byte to the character of the same code.
QString DecodeBytewise(const QByteArray& bytes);

// Whether the name (or a registered alias) names UTF-8.
bool IsUtf8Charset(const QString& name);

// UTF-8 as every reply in that character set is decoded: each malformed
// sequence becomes U+FFFD, an incomplete one at the very end is dropped, and
// a byte order mark stays in the text.
QString DecodeUtf8(QByteArrayView bytes);
// The same into a buffer of UTF-16 code units, reusing its room.
void DecodeUtf8Into(QByteArrayView bytes, std::u16string& text);
