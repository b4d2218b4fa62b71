/*
 * Passes reads and writes of one column on to the owning table and keeps just the column's
 * settings here. A field is inert until it is adopted, since owner_ is null before that: reads
 * then give null, writes raise an error, and settings can be changed freely. Reads hand slot_ to
 * the owner to find the current record's cell, while both text setters meet in Store, which cuts
 * the text before the owner sees it.
 */
#include "platform/data/Field.h"

#include <type_traits>

#include "platform/core/TextLimits.h"

#include "platform/data/CellStore.h"
#include "platform/data/DatabaseError.h"
#include "platform/data/FieldOwner.h"

TField::~TField() = default;

void TField::CheckInactive() const {
    // Name and size decide how the field binds to storage and how much it
    // keeps: they are fixed while the table is open.
    if (owner_ && owner_->IsOpen()) {
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"),
                      owner_->Component());
    }
}

TFDMemTable* TField::DataSet() {
    return owner_ ? owner_->Table() : nullptr;
}

const TFDMemTable* TField::DataSet() const {
    return owner_ ? owner_->Table() : nullptr;
}

void TField::CheckDataSet() const {
    if (!owner_) {
        DatabaseError(QStringLiteral("Field '%1' has no dataset").arg(fieldName_));
    }
}

void TField::LayoutChanged() {
    if (owner_) {
        owner_->FieldDisplayChanged();
    }
}

// The check comes first in this and the next three setters, so a refused change leaves the field
// as it was.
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

// An unchanged value returns without notice, so setting the same width repeatedly does not make
// bound views lay out again.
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

// Found by scanning the owner's list for this very object, so the result follows any reordering;
// -1 means the field has no owner or is not in its list.
int TField::Index() const {
    if (!owner_) {
        return -1;
    }
    const TFields& fields = owner_->OwnedFields();
    for (int i = 0; i < fields.Count(); ++i) {
        if (fields[i] == this) {
            return i;
        }
    }
    return -1;
}

bool TField::IsNull() const {
    const auto* cell = owner_ ? owner_->CurrentCell(slot_) : nullptr;
    // No owner, no current record and an unbound slot all arrive here as a missing cell and count
    // as null.
    return !cell || cell->IsNull();
}

QString TField::AsString() const {
    const auto* cell = owner_ ? owner_->CurrentCell(slot_) : nullptr;
    return cell ? cell->ToString() : QString();
}

void TField::SetAsString(QAnyStringView text) {
    Store(text, false);
}

void TField::SetAsStringView(QAnyStringView text) {
    Store(text, true);
}

void TField::Store(QAnyStringView text, bool borrowed) {
    CheckDataSet();
    // Cut by code units, as the column size counts them, but never through a
    // surrogate pair: half a character would corrupt the text.
    text.visit([this, borrowed](auto view) {
        using View = decltype(view);
        // The converted string is a temporary that dies with this call, so the borrowed flag is
        // dropped. Going round again as UTF-16 also makes Size count code units, not UTF-8 bytes.
        if constexpr (std::is_same_v<View, QUtf8StringView>) {
            // Kept by nobody as UTF-16: always a copy.
            SetAsString(QAnyStringView(view.toString()));
        } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
            // A Latin-1 character is one code unit, so a plain cut cannot split anything: with
            // Size 5, eight characters become the first five.
            owner_->SetFieldText(*this, size_ > 0 && view.size() > size_ ? view.first(size_) : view,
                                 borrowed);
        } else {
            // With Size 20 and a surrogate pair in units 20 and 21, the pair is dropped whole and
            // 19 units are stored.
            owner_->SetFieldText(
                *this, size_ > 0 ? view.first(WholeCharactersCut(view, size_)) : view, borrowed);
        }
    });
}

void TField::SetNull() {
    CheckDataSet();
    owner_->SetFieldNull(*this);
}

TField* TFields::At(int index) const {
    if (index < 0 || index >= Count()) {
        DatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index),
                      owner_->Component());
    }
    return list_[static_cast<std::size_t>(index)];
}

// The first match in list order wins when names differ just in case.
TField* TFields::Lookup(const QString& name, bool required) const {
    for (TField* field : list_) {
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0) {
            return field;
        }
    }
    if (required) {
        DatabaseError(QStringLiteral("Field '%1' not found").arg(name), owner_->Component());
    }
    return nullptr;
}
