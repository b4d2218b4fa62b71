/*
 * Checks two encoders, for a query value and for a form entry, against tables of expected output.
 * Both escape the UTF-8 bytes, so ç becomes %C3%A7, but a space becomes %20 in a query and + in a
 * form.
 */
#include <gtest/gtest.h>

#include "platform/text/UrlEncoding.h"
#include "tests/support/QtPrinters.h"

namespace {

// A percent sign before two hex digits is kept as an escape already made, so %41 stays; in %4g,
// 50% and %a it becomes %25.
TEST(UrlEncoding, QueryValue) {
    struct Case {
        const char* value;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"11987654321", "11987654321"},
        {"tel +55", "tel%20%2B55"},
        {"ç", "%C3%A7"},
        {"1&x=2", "1%26x%3D2"},
        {"%41", "%41"},
        {"%4g", "%254g"},
        {"50%", "50%25"},
        {"%a", "%25a"},
        {" 1 ", "%201%20"},
        {"a-b.c_d~e", "a-b.c_d~e"},
        {"#?/", "%23%3F%2F"},
        {"😀", "%F0%9F%98%80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(PercentEncodeQueryValue(QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.encoded));
    }
}

// The first equals sign splits name from value and later ones are escaped: a=b=c gives a=b%3Dc.
TEST(UrlEncoding, FormEntries) {
    struct Case {
        const char* entry;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"telefone=", "telefone="},
        {"telefone=1 2", "telefone=1+2"},
        {"telefone=+55&x=1#y", "telefone=%2B55%26x%3D1%23y"},
        {"telefone=+55 (85) 9&x=1", "telefone=%2B55+%2885%29+9%26x%3D1"},
        {"telefone=  ", "telefone=++"},
        {"a=b=c", "a=b%3Dc"},
        {"no equals sign", "no+equals+sign"},
        {"nome=João", "nome=Jo%C3%A3o"},
        {"k=*-._~!/", "k=*-._%7E%21%2F"},
        {"=", "="},
        {"x=😀", "x=%F0%9F%98%80"},
        {"😀=x", "%F0%9F%98%80=x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(FormEncodeEntry(QString::fromUtf8(c.entry)), QString::fromUtf8(c.encoded));
    }
}

}  // namespace
