#include "platform/data/Field.h"

#include "platform/core/TextLimits.h"

#include "platform/data/DatabaseError.h"
#include "platform/data/FDMemTable.h"

TField::~TField() = default;

void TField::CheckInactive() const {
    // Name and size decide how the field binds to storage and how much it
    // keeps: they are fixed while the table is open.
    if (dataSet_ && dataSet_->Active()) {
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"), dataSet_);
    }
}

void TField::CheckDataSet() const {
    if (!dataSet_) {
        DatabaseError(QStringLiteral("Field '%1' has no dataset").arg(fieldName_));
    }
}

void TField::LayoutChanged() {
    if (dataSet_ && dataSet_->Active()) {
        dataSet_->Notify(TDataEvent::LayoutChanged);
    }
}

void TField::SetFieldName(const QString& name) {
    CheckInactive();
    fieldName_ = name;
}

void TField::SetSize(int size) {
    CheckInactive();
    size_ = size;
}

void TField::SetRequired(bool required) {
    CheckInactive();
    required_ = required;
}

void TField::SetReadOnly(bool readOnly) {
    CheckInactive();
    readOnly_ = readOnly;
}

void TField::SetDisplayWidth(int width) {
    if (width != displayWidth_) {
        displayWidth_ = width;
        LayoutChanged();
    }
}

void TField::SetDisplayLabel(const QString& label) {
    if (label != displayLabel_) {
        displayLabel_ = label;
        LayoutChanged();
    }
}

void TField::SetVisible(bool visible) {
    if (visible != visible_) {
        visible_ = visible;
        LayoutChanged();
    }
}

int TField::Index() const {
    if (!dataSet_) {
        return -1;
    }
    const TFields& fields = dataSet_->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        if (fields[i] == this) {
            return i;
        }
    }
    return -1;
}

bool TField::IsNull() const {
    const auto* cell = dataSet_ ? dataSet_->CurrentCell(slot_) : nullptr;
    return !cell || !cell->has_value();
}

QString TField::AsString() const {
    const auto* cell = dataSet_ ? dataSet_->CurrentCell(slot_) : nullptr;
    return cell && cell->has_value() ? **cell : QString();
}

void TField::SetAsString(const QString& text) {
    CheckDataSet();
    // Cut by code units, as the column size counts them, but never through a
    // surrogate pair: half a character would corrupt the text.
    dataSet_->SetFieldValue(*this, size_ > 0 ? LeftWholeCharacters(text, size_) : text);
}

void TField::SetNull() {
    CheckDataSet();
    dataSet_->SetFieldValue(*this, std::nullopt);
}

TField* TFields::Fields(int index) const {
    if (index < 0 || index >= Count()) {
        DatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index), dataSet_);
    }
    return list_[static_cast<std::size_t>(index)];
}

TField* TFields::FindField(const QString& name) const {
    for (TField* field : list_) {
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0) {
            return field;
        }
    }
    return nullptr;
}

TField* TFields::FieldByName(const QString& name) const {
    TField* field = FindField(name);
    if (!field) {
        DatabaseError(QStringLiteral("Field '%1' not found").arg(name), dataSet_);
    }
    return field;
}
