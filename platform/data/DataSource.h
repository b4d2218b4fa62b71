// TDataSource binds one memory table to any number of views; TDataLink is the
// view's side of that binding. Either end may be destroyed first: the other
// side forgets it and the views show no data.
#pragma once

#include <QObject>

#include "platform/core/ObserverList.h"
#include "platform/data/FDMemTable.h"

class TDataLink;

class TDataSource : public QObject {
    Q_OBJECT

  public:
    explicit TDataSource(QObject* owner = nullptr);
    ~TDataSource() override;

    TFDMemTable* DataSet() const { return dataSet_; }
    void SetDataSet(TFDMemTable* dataSet);

    // With AutoEdit on, a view puts the current record into edit mode as soon
    // as the operator starts changing it.
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool autoEdit) { autoEdit_ = autoEdit; }

    // The table's state; dsInactive without a table.
    TDataSetState State() const { return dataSet_ ? dataSet_->State() : dsInactive; }

  private:
    friend class TDataLink;
    friend class TFDMemTable;
    void NotifyLinks(const TDataEventInfo& info);

    TFDMemTable* dataSet_ = nullptr;
    bool autoEdit_ = true;
    TObserverList<TDataLink> links_;
};

class TDataLink {
  public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* dataSource);
    // The bound table, or null.
    TFDMemTable* DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }
    // Whether the bound table is open.
    bool Active() const;
    bool Editing() const;
    // Puts the record into edit mode if the data source allows it; returns
    // whether the record is now being edited or inserted.
    bool Edit();

  protected:
    // Told after every change of the table, and when the binding itself
    // changes (as LayoutChanged).
    virtual void DataEvent(const TDataEventInfo& info) = 0;

  private:
    friend class TDataSource;
    TDataSource* dataSource_ = nullptr;
};
