// TFDMemTable: an in-memory table of nullable text columns with a cursor,
// the states inactive / browse / edit / insert, and change notifications for
// the views bound to it through data sources.
//
// Nothing stands behind the table: opening creates empty storage, closing
// discards it. Views are told of every change after it happened; between
// DisableControls and the matching outermost EnableControls they are told
// nothing, then once.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "platform/core/CountedStorage.h"
#include "platform/core/ObserverList.h"
#include "platform/data/CellStore.h"
#include "platform/data/DataSetState.h"
#include "platform/data/Field.h"
#include "platform/data/FieldDefs.h"
#include "platform/data/FieldOwner.h"

class TDataSource;

// What a bound view is told. Row numbers are display rows: the stored records
// with the record being inserted at its place.
enum class TDataEvent {
    LayoutChanged,   // opened, closed, or the fields or their display changed
    DataSetChanged,  // any row may differ (a refresh, the end of DisableControls)
    // Told before and after a record appears at row (an insert starts) or
    // goes (deleted, or an insert cancelled), so item models can announce the
    // change while the old rows are still readable.
    RowAboutToBeInserted,
    RowInserted,
    RowAboutToBeRemoved,
    RowRemoved,
    RecordChanged,  // values of the record at row changed (field: which, or all)
    Scrolled,       // the cursor moved, or its beginning / end flags changed
    StateChanged,   // browse / edit / insert changed
    UpdateRecord,   // a request: write pending input into the fields now (not sent
                    // while controls are disabled)
};

struct TDataEventInfo {
    TDataEvent event;
    int row = -1;
    const TField* field = nullptr;
};

// Its fields see it only as their TFieldOwner, a face no one else may take.
class TFDMemTable : public QObject, private TFieldOwner {
    Q_OBJECT

  public:
    explicit TFDMemTable(QObject* owner = nullptr);
    ~TFDMemTable() override;

    // --- definition -----------------------------------------------------
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    const TFieldDefs& FieldDefs() const { return fieldDefs_; }
    TFields& Fields() { return fields_; }
    const TFields& Fields() const { return fields_; }
    TField* FindField(const QString& name) { return fields_.FindField(name); }
    const TField* FindField(const QString& name) const { return fields_.FindField(name); }
    TField* FieldByName(const QString& name) { return fields_.FieldByName(name); }
    const TField* FieldByName(const QString& name) const { return fields_.FieldByName(name); }

    // Adds a persistent field (while closed); the table owns it until it is
    // destroyed itself.
    template <class F>
    F* AddField(std::unique_ptr<F> field) {
        F* raw = field.get();
        AdoptField(std::move(field));
        return raw;
    }
    bool HasPersistentFields() const { return !persistent_.empty(); }

    // Whether Post refuses a record with a required field left null.
    bool CheckRequired() const { return checkRequired_; }
    void SetCheckRequired(bool check) { checkRequired_ = check; }

    // --- life -----------------------------------------------------------
    // The owner marks the time it spends building the table from its stored
    // definition; loaders leave a table alone meanwhile.
    void BeginLoading() { ++loading_; }
    void EndLoading() { loading_ = loading_ > 0 ? loading_ - 1 : 0; }
    bool IsLoading() const { return loading_ > 0; }
    // True from the start of destruction; Destroying() is emitted then.
    bool IsDestroying() const { return destroying_; }

    // --- opening and closing ------------------------------------------------
    bool Active() const { return state_ != dsInactive; }
    // Closed: builds definitions from the persistent fields when there are no
    // definitions, creates empty storage, makes default fields when there are
    // no persistent ones, binds the fields. Open: nothing.
    void Open();
    // Open on a closed table; an open table is emptied and created again.
    void CreateDataSet();
    // Cancels a pending edit or insert, discards rows and storage, destroys
    // default fields. Closed: nothing.
    void Close();

    TDataSetState State() const { return state_; }

    // --- records --------------------------------------------------------
    void Append();
    void Insert();
    // Room for this many rows in all, so that a bulk load grows the storage
    // once; no rows are added.
    void ReserveRows(int rows);
    // Keeps owner alive until the rows go (Close, Open): the characters that
    // TField::SetAsStringView points at live there.
    void HoldText(TStorageShare owner);
    // An empty table starts an insert instead.
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Leaves edit or insert mode: posts a modified record, cancels an
    // untouched one.
    void CheckBrowseMode();
    // Asks the bound views to write pending input into the fields.
    void UpdateRecord();
    // Posts a pending change and has the views show the rows again.
    void Refresh();
    // Whether a field was written since the edit or insert began.
    bool Modified() const { return modified_; }

    // --- cursor ---------------------------------------------------------
    void First();
    void Prior();
    void Next();
    void Last();
    // Moves by distance rows, stopping at the first or last row; returns how
    // far it went. Bof/Eof are set when a move is stopped at an end.
    int MoveBy(int distance);
    // At the beginning: after opening, First, or a move towards the start
    // stopped at the first row. At the end: an empty table, Last, or a move
    // towards the end stopped at the last row.
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    int RecordCount() const { return Active() ? rows_ : 0; }
    bool IsEmpty() const { return RecordCount() == 0; }
    // 1-based position of the current record (the one being inserted in
    // insert mode); 0 when there is none.
    int RecNo() const { return CurrentDisplayRow() + 1; }
    void SetRecNo(int recNo);

    // --- views ----------------------------------------------------------
    // Calls nest; the outermost EnableControls refreshes every view once when
    // anything changed meanwhile.
    void DisableControls() { ++disableCount_; }
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Rows a view shows: the records, plus the one being inserted.
    int DisplayRowCount() const { return rows_ + (state_ == dsInsert ? 1 : 0); }
    // The display row of the current record, -1 when there is none.
    int CurrentDisplayRow() const;
    // The text of field in a display row; null and out-of-range read as empty.
    QString DisplayText(int displayRow, const TField& field) const;

  signals:
    // Sent once, at the start of destruction.
    void Destroying(TFDMemTable* table);

  private:
    friend class TDataSource;
    using Cell = TCell;
    enum class Pending { None, DataSet, Layout };

    void AdoptField(std::unique_ptr<TField> field);
    void CheckActive() const;
    void CheckEditing() const;
    void BeginInsert(int position, bool atEnd);
    void DiscardInsert();
    // The steps of Open, in order: definitions from the persistent fields
    // when there are none, the names checked, a field made for each
    // definition when there is no persistent one, the fields bound to their
    // columns, and no rows.
    void DefineFromPersistentFields();
    void CheckNames() const;
    void CreateDefaultFields();
    void BindFields();
    void ForgetRows();
    void DestroyDefaultFields();
    void UnbindPersistentFields();
    void CheckRequiredFields() const;

    // What its fields ask of the table.
    bool IsOpen() const override { return Active(); }
    const QObject* Component() const override { return this; }
    TFDMemTable* Table() override { return this; }
    const TFields& OwnedFields() const override { return fields_; }
    const Cell* CurrentCell(int slot) const override;
    void SetFieldText(TField& field, QAnyStringView text, bool borrowed) override;
    void SetFieldNull(TField& field) override;
    void FieldDisplayChanged() override;
    void CheckFieldWrite(const TField& field) const;
    void FieldWritten(const TField& field);
    // Drops the text of overwritten and deleted values once it outweighs
    // the text still in use (browse mode only).
    void CompactText();

    // Storage row for a display row, -1 for the row being inserted or out of range.
    int StorageRow(int displayRow) const;
    const Cell* CellAt(int displayRow, int column) const;

    void Notify(TDataEvent event, int row = -1, const TField* field = nullptr);

    TFieldDefs fieldDefs_;
    TFields fields_;
    std::vector<std::unique_ptr<TField>> persistent_;
    std::vector<std::unique_ptr<TField>> defaults_;

    TDataSetState state_ = dsInactive;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<Cell> cells_;   // rows_ x columns_, row after row
    std::vector<Cell> buffer_;  // the record being edited or inserted
    // The characters of every cell above; liveBytes_ of them belong to
    // stored rows, the rest to values since overwritten or deleted.
    TTextStore text_;
    std::size_t liveBytes_ = 0;
    // Owners of text that cells point at without a copy.
    std::vector<TStorageShare> heldText_;
    int current_ = -1;    // storage row; -1 when empty
    int insertRow_ = -1;  // display row of the record being inserted
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    // Cursor before an insert, restored when the insert is cancelled.
    int savedCurrent_ = -1;
    bool savedBof_ = true;
    bool savedEof_ = true;

    bool checkRequired_ = true;
    int loading_ = 0;
    bool destroying_ = false;
    int disableCount_ = 0;
    Pending pending_ = Pending::None;
    TObserverList<TDataSource> sources_;
};
