// Reply bytes to text for the request helper's client: which character set
// decodes a reply, found from its Content-Type and, for XML and HTML, from
// the document itself.
#pragma once

#include <QByteArray>
#include <QString>

struct TReplyCharset {
    QString name;             // empty: byte for byte
    qsizetype bomLength = 0;  // leading bytes that are a byte order mark, not text
};

// In this order: an XML media type takes its charset from the document's
// byte order mark or XML declaration (UTF-8 when neither tells); else the
// Content-Type charset parameter; else application/json and "+json" types
// are UTF-8 and text types take their defaults; an HTML document's meta
// declaration replaces the last two.
TReplyCharset ChooseReplyCharset(const QByteArray& contentType, const QByteArray& body);

QString DecodeReplyText(const QByteArray& contentType, const QByteArray& body);
