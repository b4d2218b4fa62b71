// TDBGrid: a data-aware grid over the table of a data source.
//
// One column per visible field (one blank column while the table is closed),
// titles from the display labels, a row indicator in front, and in-place
// editing of the current record: typing or F2 starts an edit, leaving the row
// posts a changed record and drops an untouched new one, Esc discards the
// typing and then the record's changes, Insert / Down past the end / Tab past
// the last cell start a new record, Ctrl+Delete deletes after confirmation.
// The grid's current row is always the table's current record.
#pragma once

#include <QPointer>
#include <QTableView>

#include <climits>
#include <memory>
#include <vector>

#include "platform/data/DataSource.h"

class QLineEdit;
class TColumnWidthRule;
class TDBGridModel;
class TField;

class TDBGrid : public QTableView {
    Q_OBJECT

  public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* dataSource);

    // The field shown in a column; null for the blank column.
    TField* ColumnField(int column) const;
    // The state the row indicator in front of the columns shows for a row:
    // dsInactive for rows other than the current one.
    TDataSetState IndicatorState(int row) const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    class Link;
    class Delegate;

    TFDMemTable* Table() const;
    bool CanModify() const;
    // A change of the table, in steps: a row about to come or go is
    // announced to the views; any other change is taken, and the shape
    // taken anew should the rows be out of step.
    void DataEvent(const TDataEventInfo& info);
    bool AnnounceRowChange(const TDataEventInfo& info);
    void TakeChange(const TDataEventInfo& info);
    void TakeShapeWhenOutOfStep();
    std::vector<int> ColumnWidths() const;
    void SyncCurrent();
    // Takes the table's shape again, the columns at the widths kept when the
    // table keeps their number, else at their fields' default widths.
    void ResetColumns(const std::vector<int>& kept = {});
    // The default widths of columns showing these fields (a null one for a
    // blank column); the blank column's alone for none.
    std::vector<int> DefaultColumnWidths(const std::vector<const TField*>& fields) const;
    // The width rule for the grid's fonts, measured when they change.
    const TColumnWidthRule& WidthRule() const;
    // Sizes the columns to their default widths anew.
    void ApplyColumnWidths();
    // Sizes the first columns to widths, all in one pass. The columns from
    // knownFrom on are new and already as wide as the parameter known (the
    // header's default): of those, only the ones of another width are
    // resized.
    void SetColumnWidths(const std::vector<int>& widths, int knownFrom = INT_MAX, int known = 0);
    void ApplyRowHeight();
    void MoveTableTo(const QModelIndex& target);
    QModelIndex AppendFromKeyboard(const QModelIndex& current, int column);
    bool HandleKey(QKeyEvent* event);
    void DeleteRecord();
    void CancelRecord();
    // Writes the open editor's typing into its field (the table's request
    // before a post).
    void WriteEditor();
    void CloseEditorDiscarding();
    bool EditorModified() const;
    void FocusChanged(QWidget* old, QWidget* now);
    bool Owns(const QWidget* widget) const;

    // Measured for the current fonts on first use.
    mutable std::unique_ptr<TColumnWidthRule> widthRule_;
    std::unique_ptr<Link> link_;
    TDBGridModel* model_;
    QPointer<QLineEdit> editor_;
    int editorColumn_ = -1;
    QMetaObject::Connection focusConnection_;
    bool syncing_ = false;  // the view follows the table: do not move the table
    bool moving_ = false;   // the table follows the view: sync once at the end
};
