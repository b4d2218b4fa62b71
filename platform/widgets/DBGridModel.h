// The item model of TDBGrid: a thin window onto the bound table.
//
// It keeps only the shape the views were last told (row count and which
// fields are columns) and reads every cell from the table, so a million rows
// cost nothing here. The grid moves the shape on with the table's
// notifications; between them a changed table is read with bounds checks, so
// a view that paints early sees stale or empty cells, never freed memory.
#pragma once

#include <QAbstractTableModel>

#include <vector>

class TDataLink;
class TField;

class TDBGridModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    TDBGridModel(TDataLink& link, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes into the current record only, starting an edit when the data
    // source allows; never raises (a failure goes to the error display).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The field shown in a column; null for the blank column of a table that
    // is closed or shows no field.
    TField* FieldAt(int column) const;

    // Where in the table's Fields() the columns of the next reset are: the
    // visible fields in order; none for a closed table.
    std::vector<int> VisibleFieldIndexes() const;
    // Take the table's shape again: all rows, and the columns, given by
    // VisibleFieldIndexes() when the caller has them already. False when
    // the reset has to wait for an announced change to end.
    bool Reset();
    bool Reset(std::vector<int> visibleFieldIndexes);
    // Each Begin is told before the table changes, its End after.
    void BeginInsertRow(int row);
    void EndInsertRow();
    void BeginRemoveRow(int row);
    void EndRemoveRow();
    void RowChanged(int row);

  private:
    TDataLink& link_;
    int rows_ = 0;
    enum class Change { None, Inserting, Removing, Unannounced };
    Change change_ = Change::None;
    std::vector<int> fieldIndexes_;  // positions in Fields() of the visible fields
};
