#include "platform/widgets/GridHeader.h"

#include <QPainter>
#include <QPainterPath>

#include <utility>

#include "platform/widgets/PainterState.h"

namespace {

// The header's style option does not carry the widget's enabled and active
// state: take them from the header itself.
void MarkHeaderState(const QHeaderView* header, QStyleOptionHeader& option) {
    if (header->isEnabled()) {
        option.state |= QStyle::State_Enabled;
    }
    if (header->window()->isActiveWindow()) {
        option.state |= QStyle::State_Active;
    }
}

// The style leaves the painter clipped to nothing after a header when it had
// no clip before; keep its state away from the marks and titles drawn next.
void DrawHeaderSection(const QHeaderView* header, const QStyleOptionHeader& option,
                       QPainter* painter) {
    const auto restore = SavedPainterState(painter);
    header->style()->drawControl(QStyle::CE_Header, &option, painter, header);
}

// The header strips end with the last column and the last row: the space
// beyond them is the grid's background, as in the classic grid, not more
// header.
void PaintBeyondSections(QHeaderView* header) {
    const int end = header->length() - header->offset();
    QWidget* area = header->viewport();
    const bool horizontal = header->orientation() == Qt::Horizontal;
    const int extent = horizontal ? area->width() : area->height();
    if (end >= extent) {
        return;
    }
    QPainter painter(area);
    const QRect rest = horizontal ? QRect(end, 0, extent - end, area->height())
                                  : QRect(0, end, area->width(), extent - end);
    painter.fillRect(rest, header->palette().base());
}

}  // namespace

void TGridHeader::paintEvent(QPaintEvent* event) {
    QHeaderView::paintEvent(event);
    PaintBeyondSections(this);
}

// The header view measures a section in the bold form of its font, which
// only highlighted sections use. These strips never highlight nor draw bold:
// they are measured in the font they draw in, the model's title as the text.
// A family's weights usually share their line height (all installed here
// do), so the strip is as high as before, and the start opens no bold face
// only to measure it.
QSize TGridHeader::sectionSizeFromContents(int logicalIndex) const {
    ensurePolished();
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    option.section = logicalIndex;
    option.fontMetrics = fontMetrics();
    option.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
}

QStyleOptionHeader TGridHeader::DrawBareSection(QPainter* painter, const QRect& rect,
                                                int logicalIndex) const {
    QStyleOptionHeader option;
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    MarkHeaderState(this, option);
    const QString text = option.text;
    option.text.clear();
    DrawHeaderSection(this, option, painter);
    option.text = text;
    return option;
}

TGridTitleHeader::TGridTitleHeader(QWidget* parent) : TGridHeader(Qt::Horizontal, parent) {}

void TGridTitleHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    const QStyleOptionHeader option = DrawBareSection(painter, rect, logicalIndex);
    painter->setPen(option.palette.color(ColorGroupOf(option), QPalette::ButtonText));
    cellText_.Draw(painter, rect, option.text);
}

TGridIndicator::TGridIndicator(QWidget* parent, TRowState rowState)
    : TGridHeader(Qt::Vertical, parent), rowState_(std::move(rowState)) {
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
    setMinimumWidth(kWidth);
}

QSize TGridIndicator::sizeHint() const {
    return QSize(kWidth, defaultSectionSize());
}

void TGridIndicator::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    const QStyleOptionHeader option = DrawBareSection(painter, rect, logicalIndex);
    const TDataSetState state = rowState_(logicalIndex);
    if (state == dsInactive) {
        return;
    }
    const auto restore = SavedPainterState(painter);
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor ink = option.palette.color(ColorGroupOf(option), QPalette::ButtonText);
    const QPointF c = QRectF(rect).center();
    if (state == dsBrowse) {
        QPainterPath arrow;
        arrow.moveTo(c.x() - 2, c.y() - 4);
        arrow.lineTo(c.x() + 3, c.y());
        arrow.lineTo(c.x() - 2, c.y() + 4);
        arrow.closeSubpath();
        painter->fillPath(arrow, ink);
    } else if (state == dsEdit) {
        painter->setPen(QPen(ink, 1));
        painter->drawLine(QPointF(c.x(), c.y() - 4), QPointF(c.x(), c.y() + 4));
        painter->drawLine(QPointF(c.x() - 2, c.y() - 4.5), QPointF(c.x() + 2, c.y() - 4.5));
        painter->drawLine(QPointF(c.x() - 2, c.y() + 4.5), QPointF(c.x() + 2, c.y() + 4.5));
    } else {
        painter->setPen(QPen(ink, 1.3));
        for (int i = 0; i < 3; ++i) {
            const auto unturn = SavedPainterState(painter);
            painter->translate(c);
            painter->rotate(60.0 * i);
            painter->drawLine(QPointF(0, -3.5), QPointF(0, 3.5));
        }
    }
}
