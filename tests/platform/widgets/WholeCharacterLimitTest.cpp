// The cell editor's length limit: typed, pasted and set text stops before a
// character that would cross the limit, never inside it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include "platform/widgets/WholeCharacterLimit.h"
#include "tests/support/QtPrinters.h"

namespace {

const QString kFace = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, two units

QString Xs(int n) {
    return QString(n, QLatin1Char('x'));
}

struct Case {
    const char* name;
    QString before;
    int cursor;  // where the new text goes in; -1 for setText
    QString added;
    bool paste;
    QString after;
};

TEST(WholeCharacterLimitTest, CutsBeforeAPairThatWouldCrossTheLimit) {
    const Case cases[] = {
        {"typed pair across the limit", Xs(7), 7, kFace, false, Xs(7)},
        {"typed pair up to the limit", Xs(6), 6, kFace, false, Xs(6) + kFace},
        {"typed letter past the limit", Xs(8), 8, QStringLiteral("y"), false, Xs(8)},
        {"pasted text cut at its pair", Xs(5), 5, QStringLiteral("ab") + kFace + "cd", true,
         Xs(5) + "ab"},
        {"pasted pairs inside the text", Xs(6), 2, kFace + kFace, true, "xx" + kFace + Xs(4)},
        {"pasted text longer than the limit", QString(), 0, Xs(3) + kFace + Xs(20), true,
         Xs(3) + kFace + Xs(3)},
        {"set text ending across the limit", QString(), -1, Xs(7) + kFace, false, Xs(7)},
        {"set text ending on the limit", QString(), -1, Xs(6) + kFace, false, Xs(6) + kFace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit editor;
        LimitToWholeCharacters(&editor, 8);
        editor.setText(c.before);
        if (c.cursor < 0) {
            editor.setText(c.added);
        } else {
            editor.setCursorPosition(c.cursor);
            if (c.paste) {
                QApplication::clipboard()->setText(c.added);
                editor.paste();
            } else {
                QTest::sendKeyEvent(QTest::Click, &editor, Qt::Key_unknown, c.added,
                                    Qt::NoModifier);
            }
        }
        EXPECT_EQ(editor.text(), c.after);
        EXPECT_TRUE(editor.hasAcceptableInput());
        // Only the operator's typing marks the text as changed.
        EXPECT_EQ(editor.isModified(), c.cursor >= 0);
    }
}

}  // namespace
