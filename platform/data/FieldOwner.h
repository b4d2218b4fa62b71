// TFieldOwner: the table as its fields see it, and all they may ask of it.
// A field reads and writes the current record through it, learns whether the
// table is open, and has its failures named after the table; the memory
// table implements it, and fields never see more of the table than this.
#pragma once

#include <QAnyStringView>

class QObject;
class TFDMemTable;
class TField;
class TFields;
struct TCell;

class TFieldOwner {
  public:
    // Whether the table is open: its fields are bound to columns then, and
    // their names, sizes and flags are fixed.
    virtual bool IsOpen() const = 0;
    // What the fields' failures are named after (DatabaseError).
    virtual const QObject* Component() const = 0;
    // The table itself, as TField::DataSet hands it out.
    virtual TFDMemTable* Table() = 0;
    // The fields in their order.
    virtual const TFields& OwnedFields() const = 0;

    // The current record's value in a row's slot (in edit or insert mode the
    // pending one); null without a current record or for an unbound slot.
    virtual const TCell* CurrentCell(int slot) const = 0;
    // Write field's value in the current record: they need edit or insert
    // mode, a bound field that is not read-only, and raise EDatabaseError
    // otherwise. Borrowed text is only pointed at (TField::SetAsStringView).
    virtual void SetFieldText(TField& field, QAnyStringView text, bool borrowed) = 0;
    virtual void SetFieldNull(TField& field) = 0;
    // A field's display settings changed; an open table tells its views.
    virtual void FieldDisplayChanged() = 0;

  protected:
    TFieldOwner() = default;
    ~TFieldOwner() = default;
    TFieldOwner(const TFieldOwner&) = delete;
    TFieldOwner& operator=(const TFieldOwner&) = delete;
};
