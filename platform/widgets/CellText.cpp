#include "platform/widgets/CellText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// Texts start this far from the left border, as in the classic data grid;
// the width rule's "+ 4" leaves this margin on both sides.
constexpr int kTextMargin = 2;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

}  // namespace

QRect CellTextRect(const QRect& cell) {
    return cell.adjusted(kTextMargin, 0, -kTextMargin, 0);
}

bool CellTextIsCut(const QString& text, const QFont& font, const QRect& cell) {
    return QFontMetrics(font).size(kTextFlags, text).width() > CellTextRect(cell).width();
}

void TCellText::Draw(QPainter* painter, const QRect& cell, const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    painter->save();
    painter->setClipRect(cell);
    const QRect area = CellTextRect(cell);
    if (!DrawLatin1(painter, area, text)) {
        painter->drawText(area, kTextFlags, text);
    }
    painter->restore();
}

// The full layout that drawText(QRect, flags, ...) makes of a text (line
// breaking, bidi, shaping of all of it) is most of the cost of a grid's
// repaint, and a long text shows only its start. Text made only of printable
// Latin-1 that the font itself holds lays out as one left-to-right run in
// that one font, so the same pixels come from shaping only the part that can
// show and drawing it on the baseline and under the clip that the layout
// would give. Other text takes the full layout, which alone knows the line
// height that fallback fonts give and how mixed directions read.
bool TCellText::DrawLatin1(QPainter* painter, const QRect& area, const QString& text) {
    // Such text has no right-to-left letter: it reads left to right unless
    // the painter forces otherwise.
    if (painter->layoutDirection() == Qt::RightToLeft) {
        return false;
    }
    Measure(painter->font());
    // Past this width no glyph can reach back into the area, whatever the
    // kerning: the rest is never drawn.
    const qreal reach = area.width() * 1.25 + 2 * em_;
    qreal width = 0;
    qsizetype shown = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= kMeasured || !drawable_[c]) {
            return false;
        }
        if (width > reach && shown == text.size()) {
            shown = i;
        }
        width += advance_[c];
    }
    // The layout clips to the area when the shaped text is wider, and
    // kerning moves that width a little from the sum of the advances: near
    // the edge, let the layout decide.
    if (std::abs(width - area.width()) <= width * 0.25 + em_) {
        return false;
    }
    const qreal lineHeight = ascent_ + descent_;
    if (width > area.width() || lineHeight > area.height()) {
        painter->setClipRect(area, Qt::IntersectClip);
    }
    // The layout puts the line's top on a 1/64 pixel grid, rounding towards
    // zero, and its baseline one ascent lower.
    const qreal top = std::trunc((area.y() + (area.height() - lineHeight) / 2) * 64) / 64;
    painter->drawText(QPointF(area.x(), top + ascent_), text.first(shown));
    return true;
}

void TCellText::Measure(const QFont& font) {
    if (measured_ && font == font_) {
        return;
    }
    font_ = font;
    measured_ = true;
    const QFontMetricsF metrics(font);
    ascent_ = metrics.ascent();
    descent_ = metrics.descent();
    em_ = metrics.horizontalAdvance(QLatin1Char('M'));
    for (char16_t c = 0; c < kMeasured; ++c) {
        const QChar ch(c);
        // Controls and the soft hyphen lay out in their own ways.
        drawable_[c] = ch.isPrint() && c != 0xAD && metrics.inFont(ch);
        advance_[c] = drawable_[c] ? metrics.horizontalAdvance(ch) : 0;
    }
}
