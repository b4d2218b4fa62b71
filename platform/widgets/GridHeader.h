// The data grid's two header strips, the column titles and the row
// indicator. Each section is drawn by the style without its text, the space
// beyond the last one as background; the strips draw their own content on
// top.
#pragma once

#include <QHeaderView>
#include <QStyleOptionHeader>

#include <functional>

#include "platform/data/DataSetState.h"
#include "platform/widgets/CellText.h"

class TGridHeader : public QHeaderView {
    Q_OBJECT

  public:
    using QHeaderView::QHeaderView;

  protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

    // Draws the bare section; the returned option still holds its text.
    QStyleOptionHeader DrawBareSection(QPainter* painter, const QRect& rect,
                                       int logicalIndex) const;
};

// Titles drawn with the grid's own margin instead of the style's wider one,
// so a column as wide as its title + 4 shows the whole title.
class TGridTitleHeader : public TGridHeader {
  public:
    explicit TGridTitleHeader(QWidget* parent);

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

  private:
    mutable TCellText cellText_;
};

// The row indicator: a header column in front of the cells that marks the
// current row, with an edit or insert mark while the record is being changed.
// It asks rowState which mark a row has: dsInactive for none.
class TGridIndicator : public TGridHeader {
  public:
    using TRowState = std::function<TDataSetState(int row)>;
    static constexpr int kWidth = 12;

    TGridIndicator(QWidget* parent, TRowState rowState);

    QSize sizeHint() const override;

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

  private:
    TRowState rowState_;
};
