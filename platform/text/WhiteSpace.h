// The two kinds of white space in what a server sends.
#pragma once

#include <QByteArrayView>

// The space and tab: what HTTP allows around a header's name and value, and
// what a folded header line begins with.
constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// White space as QByteArray::trimmed() sees it, so that a scan and a trim of
// the same text agree: the blanks, line feed, vertical tab, form feed and
// carriage return.
constexpr bool IsSpace(char c) {
    return IsBlank(c) || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The text without the blanks around it.
constexpr QByteArrayView WithoutBlanks(QByteArrayView text) {
    while (!text.isEmpty() && IsBlank(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && IsBlank(text.back())) {
        text.chop(1);
    }
    return text;
}
