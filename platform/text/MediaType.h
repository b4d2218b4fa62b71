// A media type as a Content-Type value gives it: "type/subtype" and its
// parameters, quoted values unquoted. The one place where such a value is
// taken apart, but for the charset: CharsetFromContentType finds that by a
// rule of its own, which this parser does not replace (there a quoted name
// keeps its quotes, and a second "=" gives no name at all).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

struct TMediaTypeParameter {
    QByteArray name;  // lower case
    QByteArray value;

    friend bool operator==(const TMediaTypeParameter&, const TMediaTypeParameter&) = default;
};

struct TMediaType {
    // Lower case, with the blanks around each trimmed. A value without "/"
    // is all type and no subtype.
    QByteArray type;
    QByteArray subtype;
    // The text before the parameters as the value spells it, blanks around
    // it trimmed.
    QByteArray asWritten;
    // In the order given; a parameter without "=" or without a name is
    // dropped.
    QList<TMediaTypeParameter> parameters;

    QByteArray Essence() const { return type + '/' + subtype; }
    // The value of the first parameter of that name (lower case); nothing
    // when there is none.
    std::optional<QByteArray> Parameter(QByteArrayView name) const;
};

// Takes any bytes apart and never fails: what cannot be read as a media type
// gives empty parts. A quoted value runs to its closing quote, a backslash
// passing the byte after it through as it is; one without a closing quote
// runs to the end of the value. Anything after the closing quote, up to the
// next ";", is passed over. An unquoted value runs to the next ";", blanks
// around it trimmed.
TMediaType ParseMediaType(QByteArrayView value);
