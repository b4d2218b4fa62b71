#include "platform/data/DataSource.h"

#include <algorithm>

TDataSource::TDataSource(QObject* owner) : QObject(owner) {}

TDataSource::~TDataSource() {
    if (dataSet_) {
        dataSet_->RemoveSource(this);
        dataSet_ = nullptr;
    }
    const auto links = links_;
    for (TDataLink* link : links) {
        link->SetDataSource(nullptr);
    }
}

void TDataSource::SetDataSet(TFDMemTable* dataSet) {
    if (dataSet == dataSet_) {
        return;
    }
    if (dataSet_) {
        dataSet_->RemoveSource(this);
    }
    dataSet_ = dataSet;
    if (dataSet_) {
        dataSet_->AddSource(this);
    }
    NotifyLinks({TDataEvent::LayoutChanged});
}

void TDataSource::NotifyLinks(const TDataEventInfo& info) {
    const auto links = links_;
    for (TDataLink* link : links) {
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) {
            link->DataEvent(info);
        }
    }
}

void TDataSource::AddLink(TDataLink* link) {
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) {
        links_.push_back(link);
    }
}

void TDataSource::RemoveLink(TDataLink* link) {
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

TDataLink::~TDataLink() {
    if (dataSource_) {
        dataSource_->RemoveLink(this);
    }
}

void TDataLink::SetDataSource(TDataSource* dataSource) {
    if (dataSource == dataSource_) {
        return;
    }
    if (dataSource_) {
        dataSource_->RemoveLink(this);
    }
    dataSource_ = dataSource;
    if (dataSource_) {
        dataSource_->AddLink(this);
    }
    DataEvent({TDataEvent::LayoutChanged});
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
    if (!Editing() && Active() && dataSource_->AutoEdit()) {
        DataSet()->Edit();
    }
    return Editing();
}
