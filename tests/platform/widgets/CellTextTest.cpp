// A cell's text is drawn by a cheaper road where it can be: it must give the
// very pixels of the full text layout, drawText(rect, flags, text) under the
// cell's clip, for every text, font and cell size.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "platform/widgets/CellText.h"
#include "platform/widgets/Latin1Chars.h"

namespace {

constexpr int kFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

QImage Paint(const QRect& cell, const QFont& font, const std::function<void(QPainter&)>& draw) {
    QImage image(cell.right() + 8, cell.bottom() + 6, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    draw(painter);
    return image;
}

QImage FullLayout(const QRect& cell, const QFont& font, const QString& text) {
    return Paint(cell, font, [&](QPainter& painter) {
        painter.setClipRect(cell);
        painter.drawText(CellTextRect(cell), kFlags, text);
    });
}

TEST(CellText, DrawsThePixelsOfTheFullLayout) {
    const QString texts[] = {
        QStringLiteral("E"),
        QStringLiteral("5511966115168"),
        QStringLiteral("AVAVAVAV To Ty Wa We Yo LT PA"),
        QStringLiteral("ffi fl ff j f, f. ÿj"),
        QStringLiteral("   leading and trailing   "),
        QString::fromUtf8("ação é não, Ça ÉÊ ×÷ ª º ¿¡ «»"),
        QStringLiteral("Sem_espacos_um_texto_longo_que_nenhuma_coluna_estreita_mostra_inteiro"),
        QString::fromUtf8("rOovj2geq06scxâsrgidçmjhgut6aávvaeg4oO gx0na5âj2 lphaet "
                          "q5iâbpgny,0S ri7s éc3hu scoq9w, tu1bl cz"),
        // Not Latin-1, or laid out in their own ways: the full layout draws.
        QString::fromUtf8("emoji 😀 at the start of a long line of text that goes on"),
        QString::fromUtf8("long line of text that goes on and on and ends in emoji 👍"),
        QString::fromUtf8("Ελληνικά και English"),
        QString::fromUtf8("English then עברית then English"),
        QString::fromUtf8("a long line of text whose cut-off end holds Ελληνικά and more"),
        QString::fromUtf8("a long line of text whose cut-off end holds עברית and more"),
        QString::fromUtf8("a long line of text whose cut-off end holds 漢字 and é ✅"),
        QString::fromUtf8("a long line of text whose cut-off end holds 👍‍🙂️ and ✅"),
        QString::fromUtf8("a long line of text whose cut-off end holds Ελληνικά and more"),
        QString::fromUtf8("a long line of text whose cut-off end holds 漢字 and é ✅"),
        QString::fromUtf8("a long line of text whose cut-off end holds 👍‍🙂️ and ✅"),
        QString::fromUtf8("✅ symbols – “quotes” € ™ → ∑ ≤ first, then a long run of plain text"),
        QString::fromUtf8("Latin Extended: ŁŒŠŽ ăđęěğıňőřśţůűź and Ǆǅǆ ǰ ȘȚ, then plain text on"),
        // Outside Latin-1 in the part shown and in the part cut off.
        QString::fromUtf8("𝐀𝐁𝐂 ∮ first, then a long run of plain text that goes on and on"),
        QString::fromUtf8("a long run of plain text that goes on and on, and then 𝐀𝐁𝐂 ∮"),
        QStringLiteral("tab\there"),
        QStringLiteral("line\nbreak"),
        QString::fromUtf8("soft\u00ADhyphen and\u00A0no-break space"),
    };
    QFont italic(QStringLiteral("DejaVu Serif"), 11);
    italic.setItalic(true);
    QFont bold(QStringLiteral("DejaVu Sans"), 12);
    bold.setBold(true);
    QFont pixel(QStringLiteral("DejaVu Sans Mono"));
    pixel.setPixelSize(13);
    QFont spaced;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, -1.5);
    // Spacing moves where the text ends. Where glyphs paint past their
    // advance (slanted letters; Windows' subpixel text) a wrong idea of that
    // end shows as pixels clipped that the full layout draws.
    QFont spacedItalic = italic;
    spacedItalic.setLetterSpacing(QFont::AbsoluteSpacing, -1.5);
    QFont widened = italic;
    widened.setLetterSpacing(QFont::PercentageSpacing, 120);
    widened.setWordSpacing(3);
    QFont capitals;
    capitals.setCapitalization(QFont::SmallCaps);
    const QFont fonts[] = {QFont(), italic, bold, pixel, spaced, spacedItalic, widened, capitals};
    const int widths[] = {4, 23, 64, 141, 423};
    const int heights[] = {9, 13, 19, 20, 24};
    for (const QFont& font : fonts) {
        TCellText cellText;  // one per view: its measures carry over
        // Cells whose text area is about as wide as the text: the full layout
        // clips to the area only when the text is wider.
        for (const QString& text : texts) {
            const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
            for (int delta : {-1, 0, 1, 2}) {
                const QRect cell(3, 2, static_cast<int>(textWidth) + delta + 4, 19);
                const QImage drawn = Paint(
                    cell, font, [&](QPainter& painter) { cellText.Draw(&painter, cell, text); });
                EXPECT_EQ(drawn, FullLayout(cell, font, text))
                    << font.toString().toStdString() << ", " << cell.width() << " wide, text "
                    << textWidth << ": " << text.toStdString();
            }
        }
        for (int width : widths) {
            for (int height : heights) {
                for (const QString& text : texts) {
                    for (int top : {2, 3}) {
                        const QRect cell(3, top, width, height);
                        const QImage drawn = Paint(cell, font, [&](QPainter& painter) {
                            cellText.Draw(&painter, cell, text);
                        });
                        EXPECT_EQ(drawn, FullLayout(cell, font, text))
                            << font.toString().toStdString() << ", " << width << "x" << height
                            << " at " << top << ": " << text.toStdString();
                    }
                }
            }
        }
    }
}

// A view's font changes: the measures of the last font must not carry over
// to the next. The widest font comes first, as its measures kept for a
// narrower one would cut that one's texts short.
// The cheaper road decides where a text ends, and so whether it clips, from
// the advances of its characters: they must add up to the layout's own
// width, the font's spacing included. A face without kerning makes the sum
// exact.
TEST(CellText, CharacterAdvancesAddUpToTheTextsWidth) {
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(13);
    QFont absolute = mono;
    absolute.setLetterSpacing(QFont::AbsoluteSpacing, -1.5);
    QFont percentage = mono;
    percentage.setLetterSpacing(QFont::PercentageSpacing, 120);
    QFont words = mono;
    words.setWordSpacing(3);
    const QString text = QString::fromUtf8("Lembrete: a fatura de março vence amanhã.");
    for (const QFont& font : {mono, absolute, percentage, words}) {
        SCOPED_TRACE(font.toString().toStdString());
        const QFontMetricsF metrics(font);
        TLatin1Chars chars(metrics);
        qreal sum = 0;
        for (QChar c : text) {
            ASSERT_TRUE(chars.Plain(c.unicode())) << QString(c).toStdString();
            sum += chars.Advance(c.unicode());
        }
        EXPECT_NEAR(sum, metrics.horizontalAdvance(text), 1.0 / 64);
    }
}

TEST(CellText, MeasuresAgainWhenTheFontChanges) {
    QFont narrow(QStringLiteral("DejaVu Sans"), 8);
    QFont wide(QStringLiteral("DejaVu Sans Mono"));
    wide.setPixelSize(15);
    QFont bold(QStringLiteral("DejaVu Serif"), 11);
    bold.setBold(true);
    const QString text = QString::fromUtf8("mensagem de teste Ação 5511966115168 WWW iii");
    TCellText cellText;
    for (const QFont& font : {wide, narrow, bold, narrow}) {
        for (int width : {40, 120, 200, 320}) {
            const QRect cell(3, 2, width, 19);
            const QImage drawn =
                Paint(cell, font, [&](QPainter& painter) { cellText.Draw(&painter, cell, text); });
            EXPECT_EQ(drawn, FullLayout(cell, font, text))
                << font.toString().toStdString() << ", " << width << " wide";
        }
    }
}

// A painter that takes the direction from the text reads a line whose first
// letter is right-to-left as right-to-left, wherever that letter is.
TEST(CellText, ReadsTheDirectionFromTheWholeText) {
    const QString texts[] = {
        QString::fromUtf8("5511 966 115 168, 0800 000 000, 0800 000 000, 0800 000 000 עברית"),
        QString::fromUtf8("5511 966 115 168, 0800 000 000, 0800 000 000, 0800 000 000 abc"),
    };
    for (const QString& text : texts) {
        const QRect cell(3, 2, 64, 19);
        const auto draw = [&](QPainter& painter, bool full) {
            painter.setLayoutDirection(Qt::LayoutDirectionAuto);
            if (full) {
                painter.setClipRect(cell);
                painter.drawText(CellTextRect(cell), kFlags, text);
            } else {
                TCellText().Draw(&painter, cell, text);
            }
        };
        EXPECT_EQ(Paint(cell, QFont(), [&](QPainter& painter) { draw(painter, false); }),
                  Paint(cell, QFont(), [&](QPainter& painter) { draw(painter, true); }))
            << text.toStdString();
    }
}

TEST(CellText, LeavesThePainterAsItWas) {
    const QRect cell(3, 2, 40, 19);
    const QImage drawn = Paint(cell, QFont(), [&](QPainter& painter) {
        TCellText cellText;
        cellText.Draw(&painter, cell, QStringLiteral("a text the cell cuts off"));
        // The cell's clip does not stay behind.
        EXPECT_FALSE(painter.hasClipping());
        painter.fillRect(QRect(45, 2, 3, 3), Qt::black);
    });
    EXPECT_EQ(drawn.pixel(46, 3), QColor(Qt::black).rgb());
    // The text itself shows.
    EXPECT_NE(drawn.copy(cell), Paint(cell, QFont(), [](QPainter&) {}).copy(cell));
}

}  // namespace
