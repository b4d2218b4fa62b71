/*
 * Keeps an ordered list of column definitions and a hash that finds them by case-folded name.
 * Changes go through the owning list's lock check before anything is touched. Appending extends
 * the hash at once, whereas renaming just marks it stale, and the next lookup rebuilds it from the
 * list.
 */
#include "platform/data/FieldDefs.h"

#include <utility>

#include "platform/data/DatabaseError.h"

QString FieldNameKey(const QString& name) {
    // Letter case is compared code point by code point through simple case
    // folding, which is what toCaseFolded gives, one code point for one.
    return name.toCaseFolded();
}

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
    // One key cannot simply be swapped: with A, B, A, renaming the first to C makes position 2 the
    // first A, which takes a full pass to discover.
    owner_->indexStale_ = true;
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

TFieldDefs::TFieldDefs() = default;

TFieldDefs::TFieldDefs(const QObject* component, std::function<bool()> locked)
    : component_(component), locked_(std::move(locked)) {}

TFieldDefs::~TFieldDefs() = default;

void TFieldDefs::CheckInactive() const {
    // The storage was built from these definitions; changing them under an
    // open table would leave its columns and fields out of step.
    if (locked_ && locked_()) {
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"),
                      component_);
    }
}

TFieldDef& TFieldDefs::At(int index) const {
    if (index < 0 || index >= Count()) {
        DatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index), component_);
    }
    return *items_[static_cast<std::size_t>(index)];
}

TFieldDef& TFieldDefs::Append(const QString& name) {
    CheckInactive();
    // Held by pointer, so references handed out earlier stay valid when the vector grows.
    items_.push_back(std::unique_ptr<TFieldDef>(new TFieldDef(this)));
    items_.back()->name_ = name;
    // The name must be in place by now, as its key is taken from the stored definition.
    Indexed(Count() - 1);
    return *items_.back();
}

TFieldDef& TFieldDefs::AddFieldDef() {
    return Append(QString());
}

TFieldDef& TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required) {
    TFieldDef& def = Append(name);
    // Set directly, since Append has already checked the lock.
    def.dataType_ = type;
    def.size_ = size;
    def.required_ = required;
    return def;
}

void TFieldDefs::Indexed(int position) const {
    // A stale index is rebuilt whole on the next lookup, which will include this position.
    if (indexStale_) {
        return;
    }
    // An earlier definition of the same name keeps its place.
    const QString key = FieldNameKey(items_[static_cast<std::size_t>(position)]->name_);
    if (!index_.contains(key)) {
        index_.insert(key, position);
    }
}

void TFieldDefs::Clear() {
    CheckInactive();
    // References to the old definitions end here. An empty index matches an empty list, so it is
    // no longer stale.
    items_.clear();
    index_.clear();
    indexStale_ = false;
}

void TFieldDefs::Assign(const TFieldDefs& source) {
    // Without this, Clear would destroy the source before it is copied.
    if (&source == this) {
        return;
    }
    Clear();
    index_.reserve(source.Count());
    for (const auto& from : source.items_) {
        TFieldDef& def = Add(from->name_, from->dataType_, from->size_, from->required_);
        def.readOnly_ = from->readOnly_;
    }
}

int TFieldDefs::IndexOf(const QString& name) const {
    if (indexStale_) {
        index_.clear();
        // Reset before the loop, because Indexed does nothing while the flag is set.
        indexStale_ = false;
        for (int i = 0; i < Count(); ++i) {
            Indexed(i);
        }
    }
    // Positions start at 0, so -1 can stand for an unknown name.
    return index_.value(FieldNameKey(name), -1);
}

TFieldDef* TFieldDefs::Lookup(const QString& name) const {
    const int index = IndexOf(name);
    return index < 0 ? nullptr : items_[static_cast<std::size_t>(index)].get();
}
