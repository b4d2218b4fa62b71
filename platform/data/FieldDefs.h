// Field definitions: the storage columns a memory table creates when it is
// opened. A list can stand alone (a loader's working list) or belong to a
// table, which locks it while the table is open.
#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class TFieldDefs;

// The form of a field name under which names that differ only in letter case
// meet: two names compare equal without regard to case exactly when their
// keys are equal, so a hash of keys stands in for a scan of the names.
QString FieldNameKey(const QString& name);

// Every column of these tables holds nullable UTF-16 text; the type is kept so
// definitions and fields can be compared and copied faithfully.
enum TFieldType { ftUnknown, ftWideString };

class TFieldDef {
  public:
    TFieldDef(const TFieldDef&) = delete;
    TFieldDef& operator=(const TFieldDef&) = delete;

    const QString& Name() const { return name_; }
    TFieldType DataType() const { return dataType_; }
    // Maximum length in UTF-16 code units; 0 means unbounded.
    int Size() const { return size_; }
    bool Required() const { return required_; }
    bool ReadOnly() const { return readOnly_; }
    int Index() const;

    // Each setter raises EDatabaseError while the list is locked.
    void SetName(const QString& name);
    void SetDataType(TFieldType type);
    void SetSize(int size);
    void SetRequired(bool required);
    void SetReadOnly(bool readOnly);

  private:
    friend class TFieldDefs;
    explicit TFieldDef(TFieldDefs* owner) : owner_(owner) {}

    TFieldDefs* owner_;
    QString name_;
    TFieldType dataType_ = ftUnknown;
    int size_ = 0;
    bool required_ = false;
    bool readOnly_ = false;
};

class TFieldDefs {
  public:
    // A free list: never locked, its failures named after nothing.
    TFieldDefs();
    // A table's columns: locked while locked() says so (the table is open),
    // failures named after component (the table).
    TFieldDefs(const QObject* component, std::function<bool()> locked);
    ~TFieldDefs();
    TFieldDefs(const TFieldDefs&) = delete;
    TFieldDefs& operator=(const TFieldDefs&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    TFieldDef& Items(int index) { return At(index); }
    const TFieldDef& Items(int index) const { return At(index); }
    TFieldDef& operator[](int index) { return At(index); }
    const TFieldDef& operator[](int index) const { return At(index); }

    TFieldDef& Add(const QString& name, TFieldType type, int size = 0, bool required = false);
    // A blank definition to be filled in by its setters.
    TFieldDef& AddFieldDef();
    void Clear();
    // Replaces every definition by a copy of source's.
    void Assign(const TFieldDefs& source);

    // Lookups compare names without regard to case and give the first
    // definition of that name. A hash of the names keeps them constant-time:
    // a loader looks up every name of a reply's widest object.
    int IndexOf(const QString& name) const;
    TFieldDef* Find(const QString& name) { return Lookup(name); }
    const TFieldDef* Find(const QString& name) const { return Lookup(name); }

  private:
    friend class TFieldDef;
    void CheckInactive() const;

    TFieldDef& At(int index) const;
    TFieldDef* Lookup(const QString& name) const;
    TFieldDef& Append(const QString& name);
    void Indexed(int position) const;

    const QObject* component_ = nullptr;
    std::function<bool()> locked_;
    std::vector<std::unique_ptr<TFieldDef>> items_;
    // Name key to the position of the first definition of that name; rebuilt
    // on the next lookup after a definition is renamed.
    mutable QHash<QString, int> index_;
    mutable bool indexStale_ = false;
};
