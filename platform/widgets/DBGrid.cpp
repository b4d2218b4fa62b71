#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/core/ExceptionGuard.h"
#include "platform/widgets/ColumnWidthRule.h"
#include "platform/widgets/ConfirmBox.h"
#include "platform/widgets/DBGridDelegate.h"
#include "platform/widgets/DBGridModel.h"
#include "platform/widgets/GridHeader.h"
#include "platform/widgets/GridLines.h"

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

// The fields at these places of a table's Fields(); a closed table has none.
std::vector<const TField*> FieldsAt(const TFDMemTable* table, const std::vector<int>& indexes) {
    std::vector<const TField*> fields;
    fields.reserve(indexes.size());
    for (const int index : indexes) {
        fields.push_back(table->Fields()[index]);
    }
    return fields;
}

}  // namespace

class TDBGrid::Link : public TDataLink {
  public:
    explicit Link(TDBGrid& grid) : grid_(grid) {}

  protected:
    void DataEvent(const TDataEventInfo& info) override { grid_.DataEvent(info); }

  private:
    TDBGrid& grid_;
};

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent),
      link_(std::make_unique<Link>(*this)),
      model_(new TDBGridModel(*link_, this)) {
    setHorizontalHeader(new TGridTitleHeader(this));
    setVerticalHeader(new TGridIndicator(this, [this](int row) { return IndicatorState(row); }));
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
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        PaintGridLines(*this, option, event->region(), dirtyRegionOffset());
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

std::vector<int> TDBGrid::DefaultColumnWidths(const std::vector<const TField*>& fields) const {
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
    std::vector<int> shown = model_->VisibleFieldIndexes();
    const std::size_t columns = std::max<std::size_t>(shown.size(), 1);
    const std::vector<int> widths =
        kept.size() == columns ? kept : DefaultColumnWidths(FieldsAt(Table(), shown));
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
    std::vector<const TField*> fields;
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
