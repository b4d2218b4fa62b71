// The grid's cell editor and cell painting. The editor takes at most the
// field's size, and only text the operator changed is written back, so an
// editor opened and left alone does not mark the record as changed. Cells
// are painted with the grid's own text drawing; the style is asked for a
// cell only when it may draw something there.
#pragma once

#include <QStyledItemDelegate>

#include "platform/widgets/CellText.h"
#include "platform/widgets/DBGrid.h"

class TDBGrid::Delegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    explicit Delegate(TDBGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // A cell whose text its column cuts off shows the whole text as its
    // tooltip, as written (never as markup) and wrapped to a readable width.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override;

  private:
    TDBGrid* grid_;
    mutable TCellText cellText_;
};
