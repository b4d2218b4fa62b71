/*
 * Repaints a table view's grid inside a dirty region, straight onto the viewport. Each rectangle
 * of the region is first clipped to the cells, then turned into a range of visual rows and
 * columns. It then gets its row lines, its column lines and, if the style wants them, the top and
 * left lines. An empty table draws nothing.
 */
#include "platform/widgets/GridLines.h"

#include <QHeaderView>
#include <QPainter>
#include <QRegion>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <algorithm>

void PaintGridLines(const QTableView& view, const QStyleOptionViewItem& option,
                    const QRegion& region, QPoint offset) {
    const QHeaderView* rows = view.verticalHeader();
    const QHeaderView* columns = view.horizontalHeader();
    if (columns->count() == 0 || rows->count() == 0) {
        return;
    }
    const QStyle* style = view.style();
    const QColor color = QColor::fromRgba(
        static_cast<QRgb>(style->styleHint(QStyle::SH_Table_GridLineColor, &option, &view)));
    const bool rightToLeft = view.isRightToLeft();
    // Left to right this is the last pixel of the last column: length 120 with offset 0 gives 119.
    // Right to left it is a width counted from the right edge, so in a 200 pixel viewport the
    // cells start at 200 - 120 = 80.
    const int lastX = columns->length() - columns->offset() - (rightToLeft ? 0 : 1);
    const int lastY = rows->length() - rows->offset() - 1;
    const bool drawWhenHidden =
        style->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, &view);
    QWidget* viewport = view.viewport();
    QPainter painter(viewport);
    // QRect counts both corners as inside, so equal y values give a height of 1: (5, 19) to (104,
    // 19) fills 100 by 1 pixels.
    const auto line = [&](QPoint from, QPoint to) { painter.fillRect(QRect(from, to), color); };
    for (QRect area : region.translated(offset)) {
        area.setBottom(std::min(area.bottom(), lastY));
        if (rightToLeft) {
            area.setLeft(std::max(area.left(), viewport->width() - lastX));
        } else {
            area.setRight(std::min(area.right(), lastX));
        }
        if (!area.isValid()) {
            continue;
        }
        int left = columns->visualIndexAt(area.left());
        int right = columns->visualIndexAt(area.right());
        // Visual indices grow leftwards in a mirrored view, so the left edge holds the higher one;
        // the column loop needs left <= right.
        if (rightToLeft) {
            std::swap(left, right);
        }
        left = left == -1 ? 0 : left;
        right = right == -1 ? columns->count() - 1 : right;
        int bottom = rows->visualIndexAt(area.bottom());
        bottom = bottom == -1 ? rows->count() - 1 : bottom;
        const int top = rows->visualIndexAt(area.top());
        if (top == -1 || top > bottom) {
            continue;
        }
        for (int visual = top; visual <= bottom; ++visual) {
            const int row = rows->logicalIndex(visual);
            if (!rows->isSectionHidden(row)) {
                const int y = view.rowViewportPosition(row) + offset.y() + view.rowHeight(row) - 1;
                line({area.left(), y}, {area.right(), y});
            }
        }
        for (int visual = left; visual <= right; ++visual) {
            const int column = columns->logicalIndex(visual);
            if (!columns->isSectionHidden(column)) {
                // A column at 40 that is 30 wide gets its line at 69, its own last pixel; right to
                // left the line is at 40.
                const int x = view.columnViewportPosition(column) + offset.x() +
                              (rightToLeft ? 0 : view.columnWidth(column) - 1);
                line({x, area.top()}, {x, area.bottom()});
            }
        }
        if (drawWhenHidden && columns->isHidden()) {
            const int row = rows->logicalIndex(top);
            const int y = view.rowViewportPosition(row) + offset.y();
            // Only a row that starts exactly at the area's top gets this line; a row scrolled
            // partly out does not.
            if (!rows->isSectionHidden(row) && y == area.top()) {
                line({area.left(), y}, {area.right(), y});
            }
        }
        if (drawWhenHidden && rows->isHidden()) {
            const int column = columns->logicalIndex(left);
            if (!columns->isSectionHidden(column)) {
                // The table view takes the width at the visual index here.
                const int x = view.columnViewportPosition(column) + offset.x() +
                              (rightToLeft ? view.columnWidth(left) - 1 : 0);
                if (x == (rightToLeft ? area.right() : area.left())) {
                    line({x, area.top()}, {x, area.bottom()});
                }
            }
        }
    }
}
