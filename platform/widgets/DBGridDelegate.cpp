#include "platform/widgets/DBGridDelegate.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include "platform/widgets/DBGridModel.h"
#include "platform/widgets/PainterState.h"
#include "platform/widgets/WholeCharacterLimit.h"

namespace {

// A cell that is neither selected nor current, with no check box, icon or
// background of its own.
bool IsPlain(const QStyleOptionViewItem& item) {
    return !(item.state & (QStyle::State_Selected | QStyle::State_HasFocus)) &&
           !(item.features &
             (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration)) &&
           item.backgroundBrush.style() == Qt::NoBrush;
}

// Qt's Fusion style draws nothing for a plain cell but the text, which the
// grid draws itself, and asking it costs more than the rest of the cell. Any
// other style, a proxy or a style sheet's included, is asked.
bool LeavesPlainCellsBare(const QStyle& style) {
    return style.name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 &&
           !style.inherits("QStyleSheetStyle");
}

}  // namespace

TDBGrid::Delegate::Delegate(TDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

QWidget* TDBGrid::Delegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    if (const TField* field = grid_->model_->FieldAt(index.column()); field && field->Size() > 0) {
        LimitToWholeCharacters(editor, field->Size());
    }
    grid_->editor_ = editor;
    grid_->editorColumn_ = index.column();
    return editor;
}

void TDBGrid::Delegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    if (editor == grid_->editor_) {
        grid_->editor_ = nullptr;
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void TDBGrid::Delegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // Keep the operator's typing when the record changes underneath.
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line && !line->isModified()) {
        line->setText(index.data(Qt::EditRole).toString());
    }
}

void TDBGrid::Delegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line && line->isModified() && model->setData(index, line->text(), Qt::EditRole)) {
        line->setModified(false);
    }
}

void TDBGrid::Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // The current cell is highlighted only while the grid has the focus; the
    // view has already laid the highlight under the cell.
    if ((item.state & QStyle::State_Selected) && !grid_->hasFocus()) {
        item.state &= ~QStyle::State_Selected;
        painter->fillRect(item.rect, item.palette.brush(ColorGroupOf(item), QPalette::Base));
    }
    const QString text = item.text;
    item.text.clear();
    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    if (!IsPlain(item) || !LeavesPlainCellsBare(*style)) {
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    }
    const auto restore = SavedPainterState(painter);
    painter->setFont(item.font);
    painter->setPen(item.palette.color(ColorGroupOf(item), item.state & QStyle::State_Selected
                                                               ? QPalette::HighlightedText
                                                               : QPalette::Text));
    cellText_.Draw(painter, item.rect, text);
}

bool TDBGrid::Delegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!event || event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    QStyleOptionViewItem item = option;
    if (index.isValid()) {
        initStyleOption(&item, index);
    }
    const bool cut = index.isValid() && CellTextIsCut(item.text, item.font, option.rect);
    if (cut) {
        QToolTip::showText(event->globalPos(),
                           Qt::convertFromPlainText(item.text, Qt::WhiteSpaceNormal),
                           view->viewport(), option.rect);
    } else {
        QToolTip::hideText();
    }
    event->setAccepted(cut);
    return cut;
}

bool TDBGrid::Delegate::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            auto* editor = qobject_cast<QLineEdit*>(object);
            // The first Esc drops the typing; with nothing typed it drops the
            // record's changes as well.
            const bool typed = editor && editor->isModified();
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            if (!typed) {
                grid_->CancelRecord();
            }
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
