/*
 * Answers the grid's views with cells, headers and flags read live from the table behind link_,
 * while keeping its own row count and column-to-field map. Reads and writes go through FieldAt,
 * which turns a column into a field or null. The shape changes either wholesale in Reset or by one
 * row through a Begin/End pair, and change_ remembers between the two halves what was announced.
 * When a Begin is given a row outside the known range it announces nothing, and the matching End
 * does a full Reset instead.
 */
#include "platform/widgets/DBGridModel.h"

#include <utility>

#include "platform/core/ExceptionGuard.h"
#include "platform/data/DataSource.h"

TDBGridModel::TDBGridModel(TDataLink& link, QObject* parent)
    : QAbstractTableModel(parent), link_(link) {}

int TDBGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TDBGridModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    // A closed table, or one with no visible field, shows one blank column.
    return fieldIndexes_.empty() ? 1 : static_cast<int>(fieldIndexes_.size());
}

TField* TDBGridModel::FieldAt(int column) const {
    TFDMemTable* table = link_.DataSet();
    if (!table || !table->Active() || column < 0 ||
        column >= static_cast<int>(fieldIndexes_.size())) {
        return nullptr;
    }
    // Columns count only the visible fields: with fields 0 and 2 visible the map is {0, 2}, so
    // column 1 gives field 2. The test against Count() covers a table that has lost fields since
    // the last Reset.
    const int index = fieldIndexes_[static_cast<std::size_t>(column)];
    TFields& fields = table->Fields();
    return index < fields.Count() ? fields[index] : nullptr;
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return QVariant();
    }
    const TField* field = FieldAt(index.column());
    if (!field || index.row() >= rows_) {
        return QString();
    }
    return link_.DataSet()->DisplayText(index.row(), *field);
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return QVariant();
    }
    if (orientation == Qt::Vertical) {
        // The row indicator draws its own marks; it has no text.
        return QString();
    }
    const TField* field = FieldAt(section);
    return field ? field->DisplayLabel() : QString();
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TField* field = FieldAt(index.column());
    const TDataSource* source = link_.DataSource();
    // Without AutoEdit a cell opens for typing only while the link is already editing.
    if (field && !field->ReadOnly() && source && (source->AutoEdit() || link_.Editing())) {
        result |= Qt::ItemIsEditable;
    }
    return result;
}

bool TDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) {
        return false;
    }
    // Set only after SetAsString has returned, so a failed write reports false and the delegate
    // leaves its editor marked as modified.
    bool written = false;
    GuardedCall([&] {
        TFDMemTable* table = link_.DataSet();
        TField* field = FieldAt(index.column());
        // The grid keeps the table's cursor on the row being edited; a write
        // for any other row would land in the wrong record.
        if (!table || !field || index.row() != table->CurrentDisplayRow() || !link_.Edit()) {
            return;
        }
        field->SetAsString(value.toString());
        written = true;
    });
    return written;
}

std::vector<int> TDBGridModel::VisibleFieldIndexes() const {
    std::vector<int> indexes;
    if (const TFDMemTable* table = link_.DataSet(); table && table->Active()) {
        const TFields& fields = table->Fields();
        for (int i = 0; i < fields.Count(); ++i) {
            if (fields[i]->Visible()) {
                indexes.push_back(i);
            }
        }
    }
    return indexes;
}

bool TDBGridModel::Reset() {
    return Reset(VisibleFieldIndexes());
}

bool TDBGridModel::Reset(std::vector<int> visibleFieldIndexes) {
    // A reset inside an announced change would break its pair.
    if (change_ == Change::Inserting || change_ == Change::Removing) {
        change_ = Change::Unannounced;
        return false;
    }
    beginResetModel();
    // Columns and rows both change between begin and end, so the views never see the new columns
    // with the old row count. A closed table ends up with no rows and one blank column.
    fieldIndexes_ = std::move(visibleFieldIndexes);
    const TFDMemTable* table = link_.DataSet();
    rows_ = table && table->Active() ? table->DisplayRowCount() : 0;
    endResetModel();
    return true;
}

void TDBGridModel::BeginInsertRow(int row) {
    // A row equal to rows_ is an append: with 5 rows, 0 to 5 can be announced here, but only 0 to
    // 4 in BeginRemoveRow.
    if (row < 0 || row > rows_ || change_ != Change::None) {
        change_ = Change::Unannounced;
        return;
    }
    beginInsertRows(QModelIndex(), row, row);
    change_ = Change::Inserting;
}

void TDBGridModel::EndInsertRow() {
    const Change change = std::exchange(change_, Change::None);
    if (change != Change::Inserting) {
        Reset();
        return;
    }
    // Raised before endInsertRows, whose signal lets the views ask rowCount and expect the new
    // row.
    ++rows_;
    endInsertRows();
}

void TDBGridModel::BeginRemoveRow(int row) {
    if (row < 0 || row >= rows_ || change_ != Change::None) {
        change_ = Change::Unannounced;
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    change_ = Change::Removing;
}

void TDBGridModel::EndRemoveRow() {
    const Change change = std::exchange(change_, Change::None);
    if (change != Change::Removing) {
        Reset();
        return;
    }
    --rows_;
    endRemoveRows();
}

void TDBGridModel::RowChanged(int row) {
    if (row >= 0 && row < rows_) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}
