#include "platform/data/FieldDefs.h"

#include "platform/data/DatabaseError.h"
#include "platform/data/FDMemTable.h"

int TFieldDef::Index() const {
    const auto& items = owner_->items_;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].get() == this) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TFieldDef::SetName(const QString& name) {
    owner_->CheckInactive();
    name_ = name;
}

void TFieldDef::SetDataType(TFieldType type) {
    owner_->CheckInactive();
    dataType_ = type;
}

void TFieldDef::SetSize(int size) {
    owner_->CheckInactive();
    size_ = size;
}

void TFieldDef::SetRequired(bool required) {
    owner_->CheckInactive();
    required_ = required;
}

void TFieldDef::SetReadOnly(bool readOnly) {
    owner_->CheckInactive();
    readOnly_ = readOnly;
}

TFieldDefs::TFieldDefs(TFDMemTable* dataSet) : dataSet_(dataSet) {}

TFieldDefs::~TFieldDefs() = default;

void TFieldDefs::CheckInactive() const {
    // The storage was built from these definitions; changing them under an
    // open table would leave its columns and fields out of step.
    if (dataSet_ && dataSet_->Active()) {
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"), dataSet_);
    }
}

TFieldDef& TFieldDefs::Items(int index) const {
    if (index < 0 || index >= Count()) {
        DatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index), dataSet_);
    }
    return *items_[static_cast<std::size_t>(index)];
}

TFieldDef& TFieldDefs::AddFieldDef() {
    CheckInactive();
    items_.push_back(std::unique_ptr<TFieldDef>(new TFieldDef(this)));
    return *items_.back();
}

TFieldDef& TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required) {
    TFieldDef& def = AddFieldDef();
    def.name_ = name;
    def.dataType_ = type;
    def.size_ = size;
    def.required_ = required;
    return def;
}

void TFieldDefs::Clear() {
    CheckInactive();
    items_.clear();
}

void TFieldDefs::Assign(const TFieldDefs& source) {
    if (&source == this) {
        return;
    }
    CheckInactive();
    items_.clear();
    for (const auto& from : source.items_) {
        TFieldDef& def = Add(from->name_, from->dataType_, from->size_, from->required_);
        def.readOnly_ = from->readOnly_;
    }
}

int TFieldDefs::IndexOf(const QString& name) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->name_.compare(name, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TFieldDef* TFieldDefs::Find(const QString& name) const {
    const int index = IndexOf(name);
    return index < 0 ? nullptr : items_[static_cast<std::size_t>(index)].get();
}
