/*
 * Carries a table's events to the views bound to it and keeps both ends of each binding in step.
 * NotifyLinks hands each event to DataEvent of the links. Both setters go through RebindObserver,
 * and when it reports a change the views concerned get LayoutChanged.
 */
#include "platform/data/DataSource.h"

TDataSource::TDataSource(QObject* owner) : QObject(owner) {}

TDataSource::~TDataSource() {
    RebindObserver(this, dataSet_, nullptr, &TFDMemTable::sources_);
    // Each view is unbound and told so.
    links_.DetachEach([](TDataLink& link) { link.SetDataSource(nullptr); });
}

void TDataSource::SetDataSet(TFDMemTable* dataSet) {
    if (RebindObserver(this, dataSet_, dataSet, &TFDMemTable::sources_)) {
        NotifyLinks({TDataEvent::LayoutChanged});
    }
}

void TDataSource::NotifyLinks(const TDataEventInfo& info) {
    links_.Notify(&TDataLink::DataEvent, info);
}

TDataLink::~TDataLink() {
    RebindObserver(this, dataSource_, nullptr, &TDataSource::links_);
}

void TDataLink::SetDataSource(TDataSource* dataSource) {
    if (RebindObserver(this, dataSource_, dataSource, &TDataSource::links_)) {
        DataEvent({TDataEvent::LayoutChanged});
    }
}

bool TDataLink::Active() const {
    const TFDMemTable* table = DataSet();
    return table && table->Active();
}

bool TDataLink::Editing() const {
    const TFDMemTable* table = DataSet();
    return table && (table->State() == dsEdit || table->State() == dsInsert);
}

bool TDataLink::Edit() {
    // Active() is true only when there is a table, which needs a data source, so dataSource_ is
    // not null once AutoEdit is asked.
    if (!Editing() && Active() && dataSource_->AutoEdit()) {
        DataSet()->Edit();
    }
    return Editing();
}
