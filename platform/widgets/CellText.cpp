#include "platform/widgets/CellText.h"
#include "platform/widgets/PainterState.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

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
    const auto restore = SavedPainterState(painter);
    painter->setClipRect(cell);
    const QRect area = CellTextRect(cell);
    if (!DrawPlain(painter, area, text)) {
        painter->drawText(area, kTextFlags, text);
    }
}

// The full layout that drawText(QRect, flags, ...) makes of a text (line
// breaking, bidi, shaping of all of it) is most of the cost of a grid's
// repaint, and a long text shows only its start. Text of Latin letters,
// digits, punctuation and symbols, with no right-to-left letter, lays out as
// one left-to-right run: printable Latin-1 in the font itself, any other
// character in the font it falls back to alone. So the same pixels come
// from shaping only the part that can show and drawing it on the baseline
// and under the clip that the layout of the whole would give. Other text
// takes the full layout.
bool TCellText::DrawPlain(QPainter* painter, const QRect& area, const QString& text) {
    // Such text reads left to right unless the painter forces otherwise.
    if (painter->layoutDirection() == Qt::RightToLeft) {
        return false;
    }
    Measure(painter->font(), painter->device());
    // Past this width no glyph can reach back into the area, whatever the
    // kerning: the rest is never drawn. Characters outside Latin-1 count as
    // no width, which only moves the cut later.
    const qreal reach = area.width() * 1.25 + 2 * em_;
    qreal width = 0;
    qreal ascent = ascent_;
    qreal descent = descent_;
    bool others = false;
    qsizetype shown = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (shown < 0 && width > reach) {
            shown = i;
        }
        const char16_t c = text[i].unicode();
        if (c < TLatin1Chars::kCount) {
            if (!chars_->Plain(c)) {
                return false;
            }
            width += chars_->Advance(c);
            continue;
        }
        char32_t code = c;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            code = QChar::surrogateToUcs4(c, text[++i].unicode());
        }
        const std::optional<TLine> line = LineOf(code);
        if (!line) {
            return false;
        }
        ascent = std::max(ascent, line->ascent);
        descent = std::max(descent, line->descent);
        others = true;
    }
    if (shown < 0) {
        // The layout clips to the area when the shaped text is wider, and
        // kerning moves that width a little from the sum of the advances:
        // near the edge let the layout decide. The widths not known only add
        // to the sum, so they leave a text that is wider without them wider.
        const qreal over = width - area.width();
        if ((others ? over : std::abs(over)) <= width * 0.25 + em_) {
            return false;
        }
        shown = text.size();
    }
    const qreal lineHeight = ascent + descent;
    if (width > area.width() || lineHeight > area.height()) {
        painter->setClipRect(area, Qt::IntersectClip);
    }
    // The layout puts the line's top on a 1/64 pixel grid, rounding towards
    // zero, and its baseline one ascent lower.
    const qreal top = std::trunc((area.y() + (area.height() - lineHeight) / 2) * 64) / 64;
    painter->drawText(QPointF(area.x(), top + ascent), text.first(shown));
    return true;
}

// The line a character outside Latin-1 gives on its own, when it lays out
// the same inside any such text: a Latin letter, a digit, punctuation, a
// symbol or a space, neither right-to-left nor a mark, a control or a
// variation that joins it to its neighbours' font.
std::optional<TCellText::TLine> TCellText::LineOf(char32_t code) {
    if (const auto known = lines_.constFind(code); known != lines_.constEnd()) {
        return known.value();
    }
    bool plain = false;
    switch (QChar::category(code)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier:
        case QChar::Symbol_Other:
        case QChar::Separator_Space:
            plain = true;
            break;
        default:
            break;
    }
    switch (QChar::direction(code)) {
        case QChar::DirL:
        case QChar::DirEN:
        case QChar::DirES:
        case QChar::DirET:
        case QChar::DirCS:
        case QChar::DirWS:
        case QChar::DirON:
            break;
        default:
            plain = false;
    }
    const QChar::Script script = QChar::script(code);
    plain = plain && (script == QChar::Script_Common || script == QChar::Script_Latin);
    std::optional<TLine> line;
    if (plain) {
        QTextLayout alone(QString::fromUcs4(&code, 1), font_, device_);
        alone.beginLayout();
        const QTextLine only = alone.createLine();
        alone.endLayout();
        line = TLine{only.ascent(), only.descent()};
    }
    // Bounded: past this many characters, the rest are measured each time.
    if (lines_.size() < kLinesKept) {
        lines_.insert(code, line);
    }
    return line;
}

void TCellText::Measure(const QFont& font, QPaintDevice* device) {
    const int dpiX = device ? device->logicalDpiX() : 0;
    const int dpiY = device ? device->logicalDpiY() : 0;
    device_ = device;
    if (chars_ && font == font_ && dpiX == dpiX_ && dpiY == dpiY_) {
        return;
    }
    font_ = font;
    dpiX_ = dpiX;
    dpiY_ = dpiY;
    lines_.clear();
    const QFontMetricsF metrics(font, device);
    ascent_ = metrics.ascent();
    descent_ = metrics.descent();
    em_ = metrics.horizontalAdvance(QLatin1Char('M'));
    chars_.emplace(metrics);
}
