// Fields: the typed handles through which code and views read and write the
// current record of a memory table.
//
// A table has either persistent fields, added once and alive as long as the
// table, or default fields, created from the field definitions when the table
// opens and destroyed when it closes. Either way the table owns them, and a
// field reaches it only as a TFieldOwner.
#pragma once

#include <QAnyStringView>
#include <QString>

#include <span>
#include <vector>

#include "platform/data/FieldDefs.h"

class TFDMemTable;
class TFieldOwner;

class TField {
  public:
    virtual ~TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TFDMemTable* DataSet();
    const TFDMemTable* DataSet() const;

    // The column this field binds to, by name without regard to case.
    const QString& FieldName() const { return fieldName_; }
    TFieldType DataType() const { return dataType_; }
    // Text stored through this field is cut to Size UTF-16 code units (0: no
    // limit); a view's editor takes no more than that.
    int Size() const { return size_; }
    // In characters of the width of "0"; a view's initial column width.
    int DisplayWidth() const { return displayWidth_ < 0 ? size_ : displayWidth_; }
    // The column title; the field name unless set.
    const QString& DisplayLabel() const {
        return displayLabel_.isEmpty() ? fieldName_ : displayLabel_;
    }
    bool Required() const { return required_; }
    bool ReadOnly() const { return readOnly_; }
    bool Visible() const { return visible_; }

    // Name, size, and the flags that travel to field definitions may change
    // only while the table is closed (EDatabaseError otherwise).
    void SetFieldName(const QString& name);
    void SetSize(int size);
    void SetRequired(bool required);
    void SetReadOnly(bool readOnly);
    // Display settings may change at any time; bound views follow.
    void SetDisplayWidth(int width);
    void SetDisplayLabel(const QString& label);
    void SetVisible(bool visible);

    // Position among the table's fields.
    int Index() const;
    // 1-based storage column while the table is open, 0 otherwise.
    int FieldNo() const { return column_ + 1; }

    // The current record's value: in edit or insert mode the pending one.
    // A closed table reads as null.
    bool IsNull() const;
    QString AsString() const;
    // Writes need the table in edit or insert mode; text longer than Size is
    // cut, no error raised, and a surrogate pair the cut would split goes.
    void SetAsString(QAnyStringView text);
    // The same without a copy: the characters are only pointed at, so they
    // must stay as they are while the table holds their owner (HoldText).
    void SetAsStringView(QAnyStringView text);
    void SetNull();
    void Clear() { SetNull(); }

  protected:
    explicit TField(TFieldType dataType) : dataType_(dataType) {}

  private:
    friend class TFieldBinding;
    void CheckInactive() const;
    void CheckDataSet() const;
    void Store(QAnyStringView text, bool borrowed);
    void LayoutChanged();

    // The owning table, as the face it shows its fields.
    TFieldOwner* owner_ = nullptr;
    TFieldType dataType_;
    QString fieldName_;
    QString displayLabel_;
    int size_ = 20;
    int displayWidth_ = -1;
    bool required_ = false;
    bool readOnly_ = false;
    bool visible_ = true;
    int column_ = -1;  // position of the field's definition
    int slot_ = -1;    // position of the field's value in a stored row
};

class TWideStringField : public TField {
  public:
    TWideStringField() : TField(ftWideString) {}
};

// The ordered list of a table's fields. A const list hands out const fields.
class TFields {
  public:
    int Count() const { return static_cast<int>(list_.size()); }
    TField* Fields(int index) { return At(index); }
    const TField* Fields(int index) const { return At(index); }
    TField* operator[](int index) { return At(index); }
    const TField* operator[](int index) const { return At(index); }
    // Lookup by name without regard to case; FindField gives null for an
    // unknown name, FieldByName raises EDatabaseError.
    TField* FindField(const QString& name) { return Lookup(name, false); }
    const TField* FindField(const QString& name) const { return Lookup(name, false); }
    TField* FieldByName(const QString& name) { return Lookup(name, true); }
    const TField* FieldByName(const QString& name) const { return Lookup(name, true); }

    auto begin() { return list_.begin(); }
    auto end() { return list_.end(); }
    auto begin() const { return View().begin(); }
    auto end() const { return View().end(); }

  private:
    friend class TFieldBinding;
    explicit TFields(TFieldOwner* owner) : owner_(owner) {}

    std::span<const TField* const> View() const { return {list_.data(), list_.size()}; }
    TField* At(int index) const;
    TField* Lookup(const QString& name, bool required) const;

    TFieldOwner* owner_;
    std::vector<TField*> list_;
};

// The few things a table does to the fields it owns, and all it may reach of
// their insides: it adopts them, binds each to its storage, reads where a
// field's value sits in a row, and keeps the list in order.
class TFieldBinding {
  private:
    friend class TFDMemTable;

    static TFields MakeFields(TFieldOwner* owner) { return TFields(owner); }
    static void Adopt(TFields& fields, TField& field) {
        field.owner_ = fields.owner_;
        fields.list_.push_back(&field);
    }
    // column: the field's definition; slot: its value's place in a row (-1
    // both: unbound).
    static void Bind(TField& field, int column, int slot) {
        field.column_ = column;
        field.slot_ = slot;
    }
    static int Slot(const TField& field) { return field.slot_; }
    template <class Pred>
    static void RemoveIf(TFields& fields, Pred pred) {
        std::erase_if(fields.list_, pred);
    }
    static void Clear(TFields& fields) { fields.list_.clear(); }
};
