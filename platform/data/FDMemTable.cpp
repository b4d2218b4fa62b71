/*
 * Keeps the rows as one flat array of cells and works on the current record in a separate buffer,
 * which Post copies over the stored row or inserts as a new one. Open checks the names, binds the
 * fields to slots and enters browse mode; inserts and cursor moves first leave a pending edit
 * through CheckBrowseMode. Cells only point at their text, which lives in text_ or with the owners
 * in heldText_, and CompactText rewrites it when dead text piles up. Changes reach the views
 * through Notify, which reduces them to one pending refresh while controls are disabled.
 */
#include "platform/data/FDMemTable.h"

#include <QSet>

#include <algorithm>
#include <iterator>

#include "platform/data/DataSource.h"
#include "platform/data/DatabaseError.h"

namespace {

// Text no value uses any more may reach this much before it is dropped.
constexpr std::size_t kDeadTextSlack = std::size_t{1} << 20;

// Counts bytes, not code units: a Latin-1 cell of 3 units and a UTF-16 cell of 2 make 3 + 4 = 7,
// and a null cell adds nothing.
std::size_t RowBytes(const TCell* first, int columns) {
    std::size_t bytes = 0;
    for (int i = 0; i < columns; ++i) {
        bytes += first[i].Bytes();
    }
    return bytes;
}

}  // namespace

TFDMemTable::TFDMemTable(QObject* owner)
    : QObject(owner),
      fieldDefs_(this, [this] { return Active(); }),
      fields_(TFieldBinding::MakeFields(this)) {}

TFDMemTable::~TFDMemTable() {
    // Set before the signal, so that a slot asking IsDestroying() already gets true.
    destroying_ = true;
    emit Destroying(this);
    // Bound views see no table from here on.
    sources_.DetachEach([](TDataSource& source) { source.SetDataSet(nullptr); });
    // The list is emptied before the two vectors below free the fields it refers to.
    TFieldBinding::Clear(fields_);
    defaults_.clear();
    persistent_.clear();
}

void TFDMemTable::AdoptField(std::unique_ptr<TField> field) {
    if (!field) {
        return;
    }
    if (Active()) {
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"), this);
    }
    // fields_ takes part by reference while persistent_ owns the object, so the reference is
    // passed on before the pointer is moved away.
    TFieldBinding::Adopt(fields_, *field);
    persistent_.push_back(std::move(field));
}

void TFDMemTable::CheckActive() const {
    if (!Active()) {
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"), this);
    }
}

void TFDMemTable::CheckEditing() const {
    if (state_ != dsEdit && state_ != dsInsert) {
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"), this);
    }
}

// --- opening and closing ---------------------------------------------------

void TFDMemTable::Open() {
    if (Active()) {
        return;
    }
    DefineFromPersistentFields();
    CheckNames();
    CreateDefaultFields();
    BindFields();
    ForgetRows();
    buffer_.assign(static_cast<std::size_t>(columns_), Cell{});
    // Reached only when each step above succeeded; an exception on the way leaves the table
    // closed. The default fields also need the closed state while they are set up.
    state_ = dsBrowse;
    Notify(TDataEvent::LayoutChanged);
}

void TFDMemTable::DefineFromPersistentFields() {
    // Existing definitions win over the persistent fields. Those built below stay after Close, so
    // the next Open uses them again.
    if (!fieldDefs_.IsEmpty()) {
        return;
    }
    if (persistent_.empty()) {
        DatabaseError(QStringLiteral("Cannot open a dataset that has no fields"), this);
    }
    // The persistent fields describe the columns they need.
    for (const auto& field : persistent_) {
        TFieldDef& def =
            fieldDefs_.Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
        def.SetReadOnly(field->ReadOnly());
    }
}

void TFDMemTable::CheckNames() const {
    // Both checks take one pass: a table may be opened with as many columns
    // as the widest object a server sends.
    QSet<QString> fieldNames;
    // At this point fields_ holds the persistent fields; the default ones are made later, from
    // definitions the second loop has checked.
    fieldNames.reserve(fields_.Count());
    for (const TField* field : std::as_const(fields_)) {
        const QString key = FieldNameKey(field->FieldName());
        if (fieldNames.contains(key)) {
            DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(field->FieldName()),
                          this);
        }
        fieldNames.insert(key);
    }
    for (int i = 0; i < fieldDefs_.Count(); ++i) {
        const TFieldDef& def = fieldDefs_[i];
        if (def.DataType() == ftUnknown) {
            DatabaseError(QStringLiteral("Field '%1' is of an unknown type").arg(def.Name()), this);
        }
        // IndexOf gives one index per name, so if a name is defined at 0 and 2, at least one of
        // the two passes of the loop sees an index other than its own.
        if (fieldDefs_.IndexOf(def.Name()) != i) {
            DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(def.Name()), this);
        }
    }
}

void TFDMemTable::CreateDefaultFields() {
    if (!persistent_.empty()) {
        return;
    }
    for (int i = 0; i < fieldDefs_.Count(); ++i) {
        const TFieldDef& def = fieldDefs_[i];
        auto field = std::make_unique<TWideStringField>();
        // Set while the table is still closed, as the setters require.
        field->SetFieldName(def.Name());
        field->SetSize(def.Size());
        field->SetRequired(def.Required());
        field->SetReadOnly(def.ReadOnly());
        TFieldBinding::Adopt(fields_, *field);
        defaults_.push_back(std::move(field));
    }
}

void TFDMemTable::ForgetRows() {
    // An unposted edit or insert goes with the rows.
    modified_ = false;
    insertRow_ = -1;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // The cells go before the text they point at.
    std::vector<Cell>().swap(cells_);
    text_.Clear();
    liveBytes_ = 0;
    heldText_.clear();
    rows_ = 0;
    current_ = -1;
    bof_ = eof_ = true;
}

void TFDMemTable::BindFields() {
    // Rows store the values of bound fields only: a definition no field reads
    // (a loaded member the job table does not show) costs nothing per row.
    columns_ = 0;
    for (TField* field : fields_) {
        const int column = fieldDefs_.IndexOf(field->FieldName());
        if (column < 0) {
            // The name is copied because the field may be a default one, which the next line
            // destroys. Both clean-up calls come before the throw so that no field stays half
            // bound.
            const QString name = field->FieldName();
            DestroyDefaultFields();
            UnbindPersistentFields();
            DatabaseError(QStringLiteral("Field '%1' not found").arg(name), this);
        }
        // Slots are dense and follow the order of the fields, not of the definitions. With
        // definitions A, B, C and fields C, A, field C gets column 2 and slot 0, A gets column 0
        // and slot 1, and a row takes two cells.
        TFieldBinding::Bind(*field, column, columns_++);
    }
}

void TFDMemTable::DestroyDefaultFields() {
    if (defaults_.empty()) {
        return;
    }
    // The fields leave the shared list while they still exist; clearing defaults_ first would
    // leave fields_ with dangling pointers.
    TFieldBinding::RemoveIf(fields_, [this](const TField* field) {
        return std::any_of(defaults_.begin(), defaults_.end(),
                           [field](const auto& owned) { return owned.get() == field; });
    });
    defaults_.clear();
}

void TFDMemTable::UnbindPersistentFields() {
    for (const auto& field : persistent_) {
        // A negative slot marks a field without storage: CellAt finds no cell for it and
        // CheckFieldWrite refuses to write it.
        TFieldBinding::Bind(*field, -1, -1);
    }
}

void TFDMemTable::CreateDataSet() {
    Close();
    Open();
}

void TFDMemTable::Close() {
    if (!Active()) {
        return;
    }
    // A pending edit is dropped here without a Post and without asking the views for their input.
    state_ = dsInactive;
    ForgetRows();
    buffer_.clear();
    columns_ = 0;
    DestroyDefaultFields();
    UnbindPersistentFields();
    Notify(TDataEvent::LayoutChanged);
}

// --- records -----------------------------------------------------------------

void TFDMemTable::Append() {
    CheckActive();
    CheckBrowseMode();
    // rows_ is read after CheckBrowseMode, which may just have posted an insert and added a row.
    BeginInsert(rows_, true);
}

void TFDMemTable::Insert() {
    CheckActive();
    CheckBrowseMode();
    // An empty table has current_ at -1, so its first record goes to position 0.
    BeginInsert(current_ < 0 ? 0 : current_, false);
}

void TFDMemTable::ReserveRows(int rows) {
    CheckActive();
    if (rows > rows_) {
        // The total counts, not the increase: 1000 rows of 4 columns reserve 4000 cells. The
        // factors are widened first so that the product is not computed in int.
        cells_.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns_));
    }
}

void TFDMemTable::HoldText(TStorageShare owner) {
    CheckActive();
    // A null owner is ignored, and one already held is not added twice.
    if (owner && std::find(heldText_.begin(), heldText_.end(), owner) == heldText_.end()) {
        heldText_.push_back(std::move(owner));
    }
}

void TFDMemTable::BeginInsert(int position, bool atEnd) {
    // Sent before any state changes, so views still see the old row count. Until Post the new
    // record exists only in buffer_ and rows_ does not grow.
    Notify(TDataEvent::RowAboutToBeInserted, position);
    savedCurrent_ = current_;
    savedBof_ = bof_;
    savedEof_ = eof_;
    for (Cell& cell : buffer_) {
        cell = Cell{};
    }
    insertRow_ = position;
    state_ = dsInsert;
    modified_ = false;
    if (atEnd) {
        bof_ = false;
        eof_ = true;
    }
    Notify(TDataEvent::RowInserted, position);
    Notify(TDataEvent::StateChanged);
}

void TFDMemTable::Edit() {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) {
        return;
    }
    if (rows_ == 0) {
        Insert();
        return;
    }
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(current_) * columns_;
    // Only the small cell records are copied; both copies point at the same characters, and the
    // stored row stays as it was until Post.
    std::copy(first, first + columns_, buffer_.begin());
    state_ = dsEdit;
    modified_ = false;
    Notify(TDataEvent::StateChanged);
}

void TFDMemTable::CheckRequiredFields() const {
    for (const TField* field : fields_) {
        const int slot = TFieldBinding::Slot(*field);
        // The test looks at the null form of the cell, not at its size. A field without a slot has
        // no cell in the buffer and is passed over.
        if (field->Required() && slot >= 0 && buffer_[static_cast<std::size_t>(slot)].IsNull()) {
            DatabaseError(QStringLiteral("Field '%1' must have a value").arg(field->FieldName()),
                          this);
        }
    }
}

void TFDMemTable::Post() {
    CheckActive();
    // Throws outside edit and insert mode. Otherwise the views write their input first, so that
    // the check of required fields sees it; a failure there leaves the record still being edited.
    UpdateRecord();
    if (checkRequired_) {
        CheckRequiredFields();
    }
    const std::size_t bufferBytes = RowBytes(buffer_.data(), columns_);
    if (state_ == dsEdit) {
        const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(current_) * columns_;
        // The old row is taken off before it is overwritten: with 100 live bytes, an old row of 10
        // and a new one of 25, the result is 115.
        liveBytes_ -= RowBytes(&*first, columns_);
        std::copy(buffer_.begin(), buffer_.end(), first);
        liveBytes_ += bufferBytes;
        state_ = dsBrowse;
        modified_ = false;
        CompactText();
        Notify(TDataEvent::RecordChanged, current_);
        Notify(TDataEvent::StateChanged);
        return;
    }
    // The display row serves as storage index, since the records before the inserted one are not
    // shifted.
    const int position = insertRow_;
    const auto at = cells_.begin() + static_cast<std::ptrdiff_t>(position) * columns_;
    cells_.insert(at, buffer_.begin(), buffer_.end());
    liveBytes_ += bufferBytes;
    ++rows_;
    // The record is already in cells_, so it does no harm that CompactText may blank buffer_.
    CompactText();
    current_ = position;
    insertRow_ = -1;
    state_ = dsBrowse;
    modified_ = false;
    // A posted record clears both flags, even one appended as the last row.
    bof_ = eof_ = false;
    Notify(TDataEvent::RecordChanged, position);
    Notify(TDataEvent::StateChanged);
}

void TFDMemTable::Cancel() {
    if (state_ == dsEdit) {
        // The stored row was never touched, so leaving edit mode is enough to undo the edit:
        // CellAt stops reading buffer_. Text written meanwhile stays in text_ as dead text.
        state_ = dsBrowse;
        modified_ = false;
        CompactText();
        Notify(TDataEvent::RecordChanged, current_);
        Notify(TDataEvent::StateChanged);
    } else if (state_ == dsInsert) {
        DiscardInsert();
    }
}

void TFDMemTable::DiscardInsert() {
    const int position = insertRow_;
    // Sent while the state is still dsInsert, so the views can read the row that is about to go.
    Notify(TDataEvent::RowAboutToBeRemoved, position);
    insertRow_ = -1;
    state_ = dsBrowse;
    modified_ = false;
    CompactText();
    current_ = savedCurrent_;
    bof_ = savedBof_;
    eof_ = savedEof_;
    Notify(TDataEvent::RowRemoved, position);
    Notify(TDataEvent::StateChanged);
}

void TFDMemTable::Delete() {
    CheckActive();
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (rows_ == 0) {
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"), this);
    }
    const int row = current_;
    Notify(TDataEvent::RowAboutToBeRemoved, row);
    const bool wasEditing = state_ == dsEdit;
    // An edit of the deleted record goes with it, unposted. Leaving edit mode comes before
    // CompactText, which may blank the buffer.
    state_ = dsBrowse;
    modified_ = false;
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(row) * columns_;
    liveBytes_ -= RowBytes(&*first, columns_);
    cells_.erase(first, first + columns_);
    --rows_;
    CompactText();
    if (rows_ == 0) {
        current_ = -1;
        bof_ = eof_ = true;
    } else {
        // The cursor stays on the same index, now the following record, unless the last row went:
        // deleting row 4 of 5 gives min(4, 3) = 3.
        current_ = std::min(row, rows_ - 1);
        bof_ = eof_ = false;
    }
    Notify(TDataEvent::RowRemoved, row);
    if (wasEditing) {
        Notify(TDataEvent::StateChanged);
    }
    Notify(TDataEvent::Scrolled);
}

void TFDMemTable::CheckBrowseMode() {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) {
        // Asked before modified_ is tested, because input still held by a view sets that flag only
        // when it is written. If Post throws, the caller's move or insert does not take place.
        UpdateRecord();
        if (modified_) {
            Post();
        } else {
            Cancel();
        }
    }
}

void TFDMemTable::UpdateRecord() {
    CheckEditing();
    Notify(TDataEvent::UpdateRecord);
}

void TFDMemTable::Refresh() {
    CheckBrowseMode();
    Notify(TDataEvent::DataSetChanged);
}

// --- cursor ------------------------------------------------------------------

void TFDMemTable::First() {
    CheckBrowseMode();
    if (rows_ > 0) {
        current_ = 0;
    }
    bof_ = true;
    // With a single row Eof stays false here, so a loop that runs from First until Eof visits that
    // row once.
    eof_ = rows_ == 0;
    Notify(TDataEvent::Scrolled);
}

void TFDMemTable::Last() {
    CheckBrowseMode();
    if (rows_ > 0) {
        current_ = rows_ - 1;
    }
    eof_ = true;
    bof_ = rows_ == 0;
    Notify(TDataEvent::Scrolled);
}

void TFDMemTable::Prior() {
    MoveBy(-1);
}

void TFDMemTable::Next() {
    MoveBy(1);
}

int TFDMemTable::MoveBy(int distance) {
    CheckBrowseMode();
    // A move beyond an end already reached changes nothing and sends no event.
    if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_)) {
        return 0;
    }
    if (rows_ == 0) {
        bof_ = eof_ = true;
        return 0;
    }
    // Computed wide so that a large distance cannot overflow. With 10 rows and current_ at 7, a
    // move by 5 gives 12, is cut to 9, returns 2 and sets Eof; a move by 2 also lands on 9 but
    // leaves Eof false.
    long long target = static_cast<long long>(current_) + distance;
    const bool stoppedAtEnd = target >= rows_;
    const bool stoppedAtStart = target < 0;
    target = std::clamp<long long>(target, 0, rows_ - 1);
    const int moved = static_cast<int>(target) - current_;
    // Only a real move leaves an end: Next on the only row of a table stops at
    // the end and is still at the beginning.
    if (moved != 0) {
        bof_ = eof_ = false;
    }
    if (stoppedAtEnd) {
        eof_ = true;
    } else if (stoppedAtStart) {
        bof_ = true;
    }
    current_ = static_cast<int>(target);
    Notify(TDataEvent::Scrolled);
    return moved;
}

void TFDMemTable::SetRecNo(int recNo) {
    CheckBrowseMode();
    if (rows_ == 0) {
        return;
    }
    // Out-of-range numbers go to the nearest record: with 5 rows, 0 gives index 0 and 9 gives
    // index 4. Asking for the current record leaves Bof and Eof as they are.
    const int target = std::clamp(recNo - 1, 0, rows_ - 1);
    if (target != current_) {
        current_ = target;
        bof_ = eof_ = false;
        Notify(TDataEvent::Scrolled);
    }
}

// --- views -------------------------------------------------------------------

void TFDMemTable::EnableControls() {
    if (disableCount_ == 0) {
        return;
    }
    // One refresh for everything that happened meanwhile; nothing happened,
    // nothing to show.
    if (--disableCount_ == 0 && pending_ != Pending::None) {
        const TDataEvent event =
            pending_ == Pending::Layout ? TDataEvent::LayoutChanged : TDataEvent::DataSetChanged;
        // Cleared before the views are told, so that a view which disables and enables controls in
        // its handler does not set off the same refresh again.
        pending_ = Pending::None;
        Notify(event);
    }
}

int TFDMemTable::CurrentDisplayRow() const {
    if (state_ == dsInactive) {
        return -1;
    }
    return state_ == dsInsert ? insertRow_ : current_;
}

int TFDMemTable::StorageRow(int displayRow) const {
    int row = displayRow;
    // Rows below the inserted one are shown one lower than stored. With 3 records and insertRow_
    // at 1, display rows 0, 1, 2, 3 map to 0, -1, 1, 2.
    if (state_ == dsInsert && displayRow >= insertRow_) {
        row = displayRow == insertRow_ ? -1 : displayRow - 1;
    }
    return row >= 0 && row < rows_ ? row : -1;
}

const TFDMemTable::Cell* TFDMemTable::CellAt(int displayRow, int column) const {
    if (column < 0 || column >= columns_ || state_ == dsInactive) {
        return nullptr;
    }
    // The record being changed is read from the buffer, so views show unposted values; other rows
    // come from cells_. The pointer holds only until that storage changes.
    if ((state_ == dsInsert && displayRow == insertRow_) ||
        (state_ == dsEdit && displayRow == current_)) {
        return &buffer_[static_cast<std::size_t>(column)];
    }
    const int row = StorageRow(displayRow);
    if (row < 0) {
        return nullptr;
    }
    return &cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                   static_cast<std::size_t>(column)];
}

const TFDMemTable::Cell* TFDMemTable::CurrentCell(int slot) const {
    const int row = CurrentDisplayRow();
    return row < 0 ? nullptr : CellAt(row, slot);
}

QString TFDMemTable::DisplayText(int displayRow, const TField& field) const {
    const Cell* cell = CellAt(displayRow, TFieldBinding::Slot(field));
    return cell ? cell->ToString() : QString();
}

void TFDMemTable::CheckFieldWrite(const TField& field) const {
    // A closed table would fail the next check too; testing this first gives the message that
    // fits.
    CheckActive();
    CheckEditing();
    if (TFieldBinding::Slot(field) < 0) {
        DatabaseError(QStringLiteral("Field '%1' not found").arg(field.FieldName()), this);
    }
    if (field.ReadOnly()) {
        DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field.FieldName()), this);
    }
}

void TFDMemTable::FieldWritten(const TField& field) {
    // Set before the views are told. From here on CheckBrowseMode posts the record instead of
    // cancelling it.
    modified_ = true;
    Notify(TDataEvent::RecordChanged, CurrentDisplayRow(), &field);
}

void TFDMemTable::SetFieldText(TField& field, QAnyStringView text, bool borrowed) {
    CheckFieldWrite(field);
    // Borrowed text is only pointed at, so its owner must be kept through HoldText. Otherwise the
    // characters are appended to text_, and those of the value replaced stay there until a
    // compaction or clear.
    buffer_[static_cast<std::size_t>(TFieldBinding::Slot(field))] =
        borrowed ? TTextStore::View(text) : text_.Add(text);
    FieldWritten(field);
}

void TFDMemTable::SetFieldNull(TField& field) {
    CheckFieldWrite(field);
    buffer_[static_cast<std::size_t>(TFieldBinding::Slot(field))] = Cell{};
    FieldWritten(field);
}

void TFDMemTable::FieldDisplayChanged() {
    // A closed table has nothing to show, and Open sends LayoutChanged anyway.
    if (Active()) {
        Notify(TDataEvent::LayoutChanged);
    }
}

void TFDMemTable::CompactText() {
    // The fixed slack keeps small tables from being rewritten again and again. With 3 MiB live,
    // the rewrite waits until more than 2 * 3 + 1 = 7 MiB have been handed out.
    if (text_.Used() <= 2 * liveBytes_ + kDeadTextSlack) {
        return;
    }
    // Into a new list first: a failure leaves the old cells and their text.
    TTextStore fresh;
    std::vector<Cell> moved(cells_.size());
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        moved[i] = fresh.Add(cells_[i]);
    }
    cells_.swap(moved);
    // In browse mode the record buffer holds nothing pending.
    for (Cell& cell : buffer_) {
        cell = Cell{};
    }
    text_ = std::move(fresh);
    // Every cell has its own copy now.
    heldText_.clear();
}

void TFDMemTable::Notify(TDataEvent event, int row, const TField* field) {
    if (disableCount_ > 0) {
        // Suspended views are not asked for pending input either: code that
        // posts in bulk works with the values it wrote itself.
        if (event == TDataEvent::UpdateRecord) {
            return;
        }
        const Pending pending =
            event == TDataEvent::LayoutChanged ? Pending::Layout : Pending::DataSet;
        // Relies on the order None, DataSet, Layout in Pending: a row change after a layout change
        // does not weaken the refresh to come.
        pending_ = std::max(pending_, pending);
        return;
    }
    sources_.Notify(&TDataSource::NotifyLinks, TDataEventInfo{event, row, field});
}
