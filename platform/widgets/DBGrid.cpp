#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/core/ExceptionGuard.h"
#include "platform/widgets/CellText.h"
#include "platform/widgets/ConfirmBox.h"
#include "platform/widgets/DBGridModel.h"
#include "platform/widgets/GridHeader.h"
#include "platform/widgets/Latin1Chars.h"
#include "platform/widgets/PainterState.h"
#include "platform/widgets/WholeCharacterLimit.h"

namespace {

constexpr int kBlankColumnWidth = 64;

// A section resized while its header repaints works out where it now lies
// from every section before it, which makes sizing n columns cost n^2. With
// the repaint held each resize only stores the width, and the header
// repaints once when it is released.
[[nodiscard]] auto HoldRepaint(QHeaderView* header) {
    const bool repaints = header->updatesEnabled();
    header->setUpdatesEnabled(false);
    return qScopeGuard([header, repaints] { header->setUpdatesEnabled(repaints); });
}

// The width most of the columns take; the narrowest of equally common ones.
int MostCommon(const std::vector<int>& widths) {
    std::unordered_map<int, std::size_t> counts;
    // Neighbours often share a width: a run is counted once.
    for (auto run = widths.cbegin(); run != widths.cend();) {
        const auto end = std::find_if(run, widths.cend(), [run](int w) { return w != *run; });
        counts[*run] += static_cast<std::size_t>(end - run);
        run = end;
    }
    const auto common = std::max_element(counts.cbegin(), counts.cend(), [](auto a, auto b) {
        return a.second < b.second || (a.second == b.second && a.first > b.first);
    });
    return common == counts.cend() ? kBlankColumnWidth : common->first;
}

}  // namespace

// The default widths of a grid's columns for one cell font and one title
// font, each font measured once; the grid keeps it while its fonts stay. A
// title's own width counts only when it is wider than its column's digits;
// a bound from its length settles that for most titles, and only the
// others are measured.
class TColumnWidthRule {
  public:
    TColumnWidthRule(const QFont& cells, const QFont& titles)
        : cells_(cells),
          titleFont_(titles),
          digit_(QFontMetrics(cells).horizontalAdvance(QLatin1Char('0'))),
          titles_(titles),
          widest_(QFontMetricsF(titles).maxWidth()),
          titleChars_(QFontMetricsF(titles)) {}

    bool MeasuresFor(const QFont& cells, const QFont& titles) const {
        return cells == cells_ && titles == titleFont_;
    }

    // A field's initial width: DisplayWidth digit widths of the grid's font
    // plus 4 (display width x (w - o) + o + 4, with o = 0: scalable fonts
    // have no overhang), or the title's width plus 4 when that is wider.
    int Of(const TField& field) const {
        const int width = field.DisplayWidth() * digit_ + 4;
        const QString& title = field.DisplayLabel();
        if (!MayBeWiderThan(title, width)) {
            return width;
        }
        return std::max(width, TitleWidth(title) + 4);
    }

  private:
    // Titles whose widths are kept; past this many the kept ones are
    // dropped and measured again as they come.
    static constexpr qsizetype kTitlesKept = 1024;

    // A table opened again shows the same titles: each is measured once.
    int TitleWidth(const QString& title) const {
        if (const auto known = titleWidths_.constFind(title); known != titleWidths_.constEnd()) {
            return known.value();
        }
        if (titleWidths_.size() >= kTitlesKept) {
            titleWidths_.clear();
        }
        return titleWidths_.insert(title, titles_.horizontalAdvance(title)).value();
    }

    // A character of the title font advances at most its widest character;
    // a pixel each for rounding and one more widest character for kerning
    // keep the bound safe. Other characters are drawn from fallback fonts
    // with measures of their own, and controls lay out in their own ways: a
    // title holding one is measured.
    bool MayBeWiderThan(const QString& title, int width) const {
        const qreal bound = static_cast<qreal>(title.size()) * (widest_ + 1) + widest_ + 4;
        if (bound > width) {
            return true;
        }
        return std::any_of(title.cbegin(), title.cend(), [this](QChar c) {
            return c.unicode() >= TLatin1Chars::kCount || !titleChars_.Plain(c.unicode());
        });
    }

    QFont cells_;
    QFont titleFont_;
    int digit_;
    QFontMetrics titles_;
    qreal widest_;
    mutable TLatin1Chars titleChars_;
    mutable QHash<QString, int> titleWidths_;
};

class TDBGrid::Link : public TDataLink {
  public:
    explicit Link(TDBGrid& grid) : grid_(grid) {}

  protected:
    void DataEvent(const TDataEventInfo& info) override { grid_.DataEvent(info); }

  private:
    TDBGrid& grid_;
};

// The cell editor and the cell painting. The editor takes at most the
// field's size, and only text the operator changed is written back, so an
// editor opened and left alone does not mark the record as changed.
class TDBGrid::Delegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    explicit Delegate(TDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        if (const TField* field = grid_->model_->FieldAt(index.column());
            field && field->Size() > 0) {
            LimitToWholeCharacters(editor, field->Size());
        }
        grid_->editor_ = editor;
        grid_->editorColumn_ = index.column();
        return editor;
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        if (editor == grid_->editor_) {
            grid_->editor_ = nullptr;
        }
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // Keep the operator's typing when the record changes underneath.
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && !line->isModified()) {
            line->setText(index.data(Qt::EditRole).toString());
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && line->isModified() && model->setData(index, line->text(), Qt::EditRole)) {
            line->setModified(false);
        }
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // The current cell is highlighted only while the grid has the focus;
        // the view has already laid the highlight under the cell.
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

    // A cell whose text its column cuts off shows the whole text as its
    // tooltip, as written (never as markup) and wrapped to a readable width.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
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

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                auto* editor = qobject_cast<QLineEdit*>(object);
                // The first Esc drops the typing; with nothing typed it drops
                // the record's changes as well.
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

  private:
    // A cell that is neither selected nor current, with no check box, icon
    // or background of its own.
    static bool IsPlain(const QStyleOptionViewItem& item) {
        return !(item.state & (QStyle::State_Selected | QStyle::State_HasFocus)) &&
               !(item.features &
                 (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration)) &&
               item.backgroundBrush.style() == Qt::NoBrush;
    }

    // Qt's Fusion style draws nothing for a plain cell but the text, which
    // the grid draws itself, and asking it costs more than the rest of the
    // cell. Any other style, a proxy or a style sheet's included, is asked.
    static bool LeavesPlainCellsBare(const QStyle& style) {
        return style.name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 &&
               !style.inherits("QStyleSheetStyle");
    }

    TDBGrid* grid_;
    mutable TCellText cellText_;
};

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent),
      link_(std::make_unique<Link>(*this)),
      model_(new TDBGridModel(*link_, this)) {
    setHorizontalHeader(new TGridTitleHeader(this));
    setVerticalHeader(new TGridIndicator(this));
    setModel(model_);
    setItemDelegate(new Delegate(this));

    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    setSortingEnabled(false);
    setShowGrid(true);
    // The cells keep their places between the grid lines, which the grid
    // draws itself (see PaintGridLines): the table view would draw them one
    // pixel at a time.
    setGridStyle(Qt::NoPen);

    QHeaderView* titles = horizontalHeader();
    // Clicking a title does nothing; dragging its border resizes the column.
    titles->setSectionsClickable(false);
    titles->setHighlightSections(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    titles->setMinimumSectionSize(4);
    titles->setDefaultSectionSize(kBlankColumnWidth);
    ApplyRowHeight();

    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget* old, QWidget* now) { FocusChanged(old, now); });
    ResetColumns();
}

void TDBGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    // Another line style, set from outside, is the table view's to draw.
    if (showGrid() && gridStyle() == Qt::NoPen) {
        PaintGridLines(event->region().translated(dirtyRegionOffset()));
    }
}

// The table view's own rule, line for line, with each line filled as a one
// pixel wide rectangle. The grid uses no spans.
void TDBGrid::PaintGridLines(const QRegion& region) {
    const QHeaderView* rows = verticalHeader();
    const QHeaderView* columns = horizontalHeader();
    if (columns->count() == 0 || rows->count() == 0) {
        return;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const bool rightToLeft = isRightToLeft();
    const int lastX = columns->length() - columns->offset() - (rightToLeft ? 0 : 1);
    const int lastY = rows->length() - rows->offset() - 1;
    const bool drawWhenHidden =
        style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, this);
    const QPoint offset = dirtyRegionOffset();
    QPainter painter(viewport());
    const auto line = [&](QPoint from, QPoint to) { painter.fillRect(QRect(from, to), color); };
    for (QRect area : region) {
        area.setBottom(std::min(area.bottom(), lastY));
        if (rightToLeft) {
            area.setLeft(std::max(area.left(), viewport()->width() - lastX));
        } else {
            area.setRight(std::min(area.right(), lastX));
        }
        if (!area.isValid()) {
            continue;
        }
        int left = columns->visualIndexAt(area.left());
        int right = columns->visualIndexAt(area.right());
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
                const int y = rowViewportPosition(row) + offset.y() + rowHeight(row) - 1;
                line({area.left(), y}, {area.right(), y});
            }
        }
        for (int visual = left; visual <= right; ++visual) {
            const int column = columns->logicalIndex(visual);
            if (!columns->isSectionHidden(column)) {
                const int x = columnViewportPosition(column) + offset.x() +
                              (rightToLeft ? 0 : columnWidth(column) - 1);
                line({x, area.top()}, {x, area.bottom()});
            }
        }
        if (drawWhenHidden && columns->isHidden()) {
            const int row = rows->logicalIndex(top);
            const int y = rowViewportPosition(row) + offset.y();
            if (!rows->isSectionHidden(row) && y == area.top()) {
                line({area.left(), y}, {area.right(), y});
            }
        }
        if (drawWhenHidden && rows->isHidden()) {
            const int column = columns->logicalIndex(left);
            if (!columns->isSectionHidden(column)) {
                // The table view takes the width at the visual index here.
                const int x = columnViewportPosition(column) + offset.x() +
                              (rightToLeft ? columnWidth(left) - 1 : 0);
                if (x == (rightToLeft ? area.right() : area.left())) {
                    line({x, area.top()}, {x, area.bottom()});
                }
            }
        }
    }
}

TDBGrid::~TDBGrid() {
    // Focus moves while the widget tree is torn down; this grid is no
    // longer there to react.
    disconnect(focusConnection_);
    link_.reset();
}

TDataSource* TDBGrid::DataSource() const {
    return link_->DataSource();
}

TFDMemTable* TDBGrid::Table() const {
    return link_ ? link_->DataSet() : nullptr;
}

void TDBGrid::SetDataSource(TDataSource* dataSource) {
    link_->SetDataSource(dataSource);
}

TField* TDBGrid::ColumnField(int column) const {
    return model_->FieldAt(column);
}

TDataSetState TDBGrid::IndicatorState(int row) const {
    const TFDMemTable* table = Table();
    if (!table || !table->Active() || row != table->CurrentDisplayRow()) {
        return dsInactive;
    }
    return table->State();
}

bool TDBGrid::CanModify() const {
    const TFDMemTable* table = Table();
    return table && table->Active();
}

void TDBGrid::ApplyRowHeight() {
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

const TColumnWidthRule& TDBGrid::WidthRule() const {
    const QFont& titles = horizontalHeader()->font();
    if (!widthRule_ || !widthRule_->MeasuresFor(font(), titles)) {
        widthRule_ = std::make_unique<TColumnWidthRule>(font(), titles);
    }
    return *widthRule_;
}

std::vector<int> TDBGrid::DefaultColumnWidths(const std::vector<TField*>& fields) const {
    if (fields.empty()) {
        return {kBlankColumnWidth};
    }
    const TColumnWidthRule& rule = WidthRule();
    std::vector<int> widths;
    widths.reserve(fields.size());
    for (const TField* field : fields) {
        widths.push_back(field ? rule.Of(*field) : kBlankColumnWidth);
    }
    return widths;
}

void TDBGrid::ResetColumns(const std::vector<int>& kept) {
    // The default widths are worked out on the same walk over the fields
    // that finds the visible ones: a wide table's fields are read once.
    std::vector<int> widths;
    const TColumnWidthRule* rule = nullptr;
    const std::function<void(const TField&)> measure = [&](const TField& field) {
        if (!rule) {
            rule = &WidthRule();
        }
        widths.push_back(rule->Of(field));
    };
    std::vector<int> shown = model_->VisibleFieldIndexes(kept.empty() ? measure : nullptr);
    const std::size_t columns = std::max<std::size_t>(shown.size(), 1);
    if (kept.size() == columns) {
        widths = kept;
    } else if (!kept.empty()) {
        model_->VisibleFieldIndexes(measure);
    }
    if (widths.empty()) {
        widths.push_back(kBlankColumnWidth);
    }
    // The reset keeps the columns the header had and adds the others at the
    // header's default width: make that the width most columns take, so
    // that of the added columns only the others are resized.
    QHeaderView* titles = horizontalHeader();
    const auto release = HoldRepaint(titles);
    const int common = MostCommon(widths);
    if (titles->defaultSectionSize() != common) {
        titles->setDefaultSectionSize(common);
    }
    const int before = titles->count();
    if (model_->Reset(std::move(shown))) {
        SetColumnWidths(widths, before, common);
    }
}

void TDBGrid::ApplyColumnWidths() {
    std::vector<TField*> fields;
    for (int column = 0; column < model_->columnCount(); ++column) {
        fields.push_back(model_->FieldAt(column));
    }
    SetColumnWidths(DefaultColumnWidths(fields));
}

void TDBGrid::SetColumnWidths(const std::vector<int>& widths, int knownFrom, int known) {
    const auto release = HoldRepaint(horizontalHeader());
    QHeaderView* titles = horizontalHeader();
    const int columns = std::min(static_cast<int>(widths.size()), titles->count());
    for (int column = 0; column < columns; ++column) {
        const int width = widths[static_cast<std::size_t>(column)];
        if (column < knownFrom || width != known) {
            titles->resizeSection(column, width);
        }
    }
}

void TDBGrid::DataEvent(const TDataEventInfo& info) {
    if (info.event == TDataEvent::UpdateRecord) {
        WriteEditor();
        return;
    }
    {
        const QScopedValueRollback<bool> syncing(syncing_, true);
        // Nothing else moves between a row's announcement and its change.
        if (AnnounceRowChange(info)) {
            return;
        }
        TakeChange(info);
        TakeShapeWhenOutOfStep();
    }
    if (!moving_) {
        SyncCurrent();
    }
    verticalHeader()->viewport()->update();
}

bool TDBGrid::AnnounceRowChange(const TDataEventInfo& info) {
    switch (info.event) {
        case TDataEvent::RowAboutToBeInserted:
            model_->BeginInsertRow(info.row);
            return true;
        case TDataEvent::RowAboutToBeRemoved:
            CloseEditorDiscarding();
            model_->BeginRemoveRow(info.row);
            return true;
        default:
            return false;
    }
}

void TDBGrid::TakeChange(const TDataEventInfo& info) {
    switch (info.event) {
        case TDataEvent::LayoutChanged:
            CloseEditorDiscarding();
            ResetColumns();
            break;
        case TDataEvent::DataSetChanged:
            // Same columns, rows anew: keep the widths the operator set.
            CloseEditorDiscarding();
            ResetColumns(ColumnWidths());
            break;
        case TDataEvent::RowInserted:
            model_->EndInsertRow();
            break;
        case TDataEvent::RowRemoved:
            model_->EndRemoveRow();
            break;
        case TDataEvent::RecordChanged:
            model_->RowChanged(info.row);
            break;
        case TDataEvent::StateChanged:
            if (!link_->Editing()) {
                CloseEditorDiscarding();
            }
            break;
        case TDataEvent::RowAboutToBeInserted:
        case TDataEvent::RowAboutToBeRemoved:
        case TDataEvent::Scrolled:
        case TDataEvent::UpdateRecord:
            break;
    }
}

void TDBGrid::TakeShapeWhenOutOfStep() {
    // Every change keeps the shape in step; should one ever not, take the
    // table's shape again rather than show wrong rows.
    const TFDMemTable* table = Table();
    const int rows = table && table->Active() ? table->DisplayRowCount() : 0;
    if (model_->rowCount() != rows) {
        CloseEditorDiscarding();
        ResetColumns();
    }
}

std::vector<int> TDBGrid::ColumnWidths() const {
    std::vector<int> widths;
    for (int column = 0; column < model_->columnCount(); ++column) {
        widths.push_back(columnWidth(column));
    }
    return widths;
}

void TDBGrid::SyncCurrent() {
    const QScopedValueRollback<bool> syncing(syncing_, true);
    const TFDMemTable* table = Table();
    const int row = table && table->Active() ? table->CurrentDisplayRow() : -1;
    QItemSelectionModel* selection = selectionModel();
    const QModelIndex current = currentIndex();
    if (row < 0 || row >= model_->rowCount()) {
        if (current.isValid()) {
            selection->clearCurrentIndex();
            selection->clearSelection();
        }
        return;
    }
    if (current.isValid() && current.row() == row) {
        return;
    }
    const int column =
        current.isValid() ? std::min(current.column(), model_->columnCount() - 1) : 0;
    selection->setCurrentIndex(model_->index(row, column), QItemSelectionModel::ClearAndSelect);
}

void TDBGrid::MoveTableTo(const QModelIndex& target) {
    TFDMemTable* table = Table();
    if (!table || !table->Active() || !target.isValid() ||
        target.row() == table->CurrentDisplayRow()) {
        return;
    }
    // Leaving the record posts it when changed and drops an untouched new
    // one, which shifts the rows below it: follow the target through that.
    const QPersistentModelIndex wanted(target);
    if (link_->Editing()) {
        table->CheckBrowseMode();
    }
    if (wanted.isValid() && wanted.row() != table->CurrentDisplayRow()) {
        table->SetRecNo(wanted.row() + 1);
    }
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Writes an open editor's typing into the record it belongs to first.
    QTableView::currentChanged(current, previous);
    verticalHeader()->viewport()->update();
    if (syncing_) {
        return;
    }
    {
        const QScopedValueRollback<bool> moving(moving_, true);
        GuardedCall([&] { MoveTableTo(current); });
    }
    SyncCurrent();
}

bool TDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Qt asks here for every trigger; start the record's edit only when an
    // editor is about to open. A click on the selected cell opens it later,
    // through this same function.
    const bool opens =
        index.isValid() && trigger != QAbstractItemView::SelectedClicked &&
        (trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger)) &&
        (model_->flags(index) & Qt::ItemIsEditable) && state() != QAbstractItemView::EditingState;
    if (opens) {
        bool editing = false;
        {
            const QScopedValueRollback<bool> moving(moving_, true);
            GuardedCall([&] {
                MoveTableTo(index);
                editing = link_->Edit();
            });
        }
        SyncCurrent();
        const TFDMemTable* table = Table();
        if (!editing || !table || table->CurrentDisplayRow() != index.row()) {
            return false;
        }
    }
    return QTableView::edit(index, trigger, event);
}

QModelIndex TDBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = currentIndex();
    const TFDMemTable* table = Table();
    if (table && table->Active() && !(modifiers & Qt::ControlModifier)) {
        const int lastRow = model_->rowCount() - 1;
        const int lastColumn = model_->columnCount() - 1;
        const bool onLastRow = current.isValid() ? current.row() == lastRow : lastRow < 0;
        if (action == MoveDown && onLastRow) {
            return AppendFromKeyboard(current, current.isValid() ? current.column() : 0);
        }
        if (action == MoveNext && current.isValid() && onLastRow &&
            current.column() == lastColumn) {
            return AppendFromKeyboard(current, 0);
        }
        if (action == MovePrevious && current.isValid() && current.row() == 0 &&
            current.column() == 0) {
            return current;
        }
    }
    return QTableView::moveCursor(action, modifiers);
}

QModelIndex TDBGrid::AppendFromKeyboard(const QModelIndex& current, int column) {
    QModelIndex result = current;
    GuardedCall([&] {
        TFDMemTable* table = Table();
        if (!CanModify()) {
            return;
        }
        // An untouched new record stays the one new record: no blank rows
        // pile up under the cursor.
        if (table->State() == dsInsert && !table->Modified() && !EditorModified()) {
            return;
        }
        {
            const QScopedValueRollback<bool> moving(moving_, true);
            table->Append();
        }
        result = model_->index(table->CurrentDisplayRow(), column);
    });
    return result;
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
    bool handled = false;
    GuardedCall([&] { handled = HandleKey(event); });
    if (handled) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool TDBGrid::HandleKey(QKeyEvent* event) {
    TFDMemTable* table = Table();
    if (!table || !table->Active()) {
        return false;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
        DeleteRecord();
        return true;
    }
    if (event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        if (CanModify()) {
            table->Insert();
        }
        return true;
    }
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier && link_->Editing()) {
        table->Cancel();
        return true;
    }
    return false;
}

void TDBGrid::DeleteRecord() {
    TFDMemTable* table = Table();
    if (!table || !table->Active() || table->IsEmpty()) {
        return;
    }
    if (ConfirmBox(this, QStringLiteral("Delete record?"))) {
        table->Delete();
    }
}

void TDBGrid::CancelRecord() {
    GuardedCall([&] {
        if (TFDMemTable* table = Table(); table && link_->Editing()) {
            table->Cancel();
        }
    });
}

bool TDBGrid::EditorModified() const {
    return editor_ && editor_->isModified();
}

void TDBGrid::WriteEditor() {
    if (!EditorModified()) {
        return;
    }
    TField* field = model_->FieldAt(editorColumn_);
    if (!field) {
        return;
    }
    field->SetAsString(editor_->text());
    if (editor_) {
        editor_->setModified(false);
    }
}

void TDBGrid::CloseEditorDiscarding() {
    if (editor_) {
        closeEditor(editor_, QAbstractItemDelegate::NoHint);
    }
}

bool TDBGrid::Owns(const QWidget* widget) const {
    return widget && (widget == this || isAncestorOf(widget));
}

void TDBGrid::FocusChanged(QWidget* old, QWidget* now) {
    // Cancel on exit: focus going to another control of the same window
    // drops an untouched new record. A box over the window does not count.
    if (!Owns(old) || !now || Owns(now) || now->window() != window()) {
        return;
    }
    GuardedCall([&] {
        TFDMemTable* table = Table();
        if (table && table->State() == dsInsert && !table->Modified() && !EditorModified()) {
            table->Cancel();
        }
    });
}

void TDBGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    viewport()->update();
}

void TDBGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void TDBGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ApplyRowHeight();
        ApplyColumnWidths();
    }
}

#include "DBGrid.moc"
