// A table view's solid grid lines, drawn by its own rule line for line, each
// line filled as a one pixel wide rectangle: the table view draws the same
// lines a pixel at a time. For a view whose own grid pen is Qt::NoPen, from
// its paintEvent after the view has painted.
#pragma once

#include <QPoint>

class QRegion;
class QStyleOptionViewItem;
class QTableView;

// Draws a line under each row and one right of each column (left of it,
// right to left) within region and the rows, with the top and left lines
// the style asks for when a header is hidden. option is the view's item
// option (initViewItemOption) and offset its dirtyRegionOffset(), both
// known only to the view itself. The view uses no spans.
void PaintGridLines(const QTableView& view, const QStyleOptionViewItem& option,
                    const QRegion& region, QPoint offset);
