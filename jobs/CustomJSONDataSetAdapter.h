// Loading a JSON value into a memory table: the fields are discovered from
// the value (an array's first element decides), reconciled with the table's
// persistent fields, and every element becomes one row of text.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <vector>

class TField;
class TFDMemTable;
class TJSONValue;

// A field found in the JSON: inside an object its name and path are the
// member names down to it joined by "."; the one field of a value that is
// not an object has an empty path, which designates the element itself.
struct TAdaptJSONField {
    enum class TKind { Object, Array, Value };
    QString Name;
    QString Path;
    TKind Kind;
};

class TCustomJSONDataSetAdapter : public QObject {
    Q_OBJECT

  public:
    explicit TCustomJSONDataSetAdapter(QObject* parent = nullptr);
    ~TCustomJSONDataSetAdapter() override;

    // The table to fill; not owned. A table that is destroyed is forgotten.
    TFDMemTable* Dataset() const { return dataset_; }
    void SetDataset(TFDMemTable* table);

    // Rebuilds the table from value: fields from the JSON, then one row per
    // element of an array, or one row for any other value. Objects are
    // unfolded one level: a member holding an object or an array becomes
    // one field with the compact JSON text of that value.
    void UpdateDataSet(const TJSONValue& value);

  protected:
    // How many levels of objects become fields; at least 1, "no limit" is
    // the largest int.
    virtual int Depth() const { return 1; }
    // The name of the single field of an element that is not an object.
    virtual QString DefaultFieldName(const TJSONValue& value) const;

    // The loading itself, with the discovery depth given.
    void LoadDataSet(const TJSONValue& value, int depth);

    // The name of a value's kind: "JSONString", "JSONNumber", "JSONTrue",
    // "JSONFalse", "JSONNull", "JSONArray" or "JSONObject".
    static QString KindName(const TJSONValue& value);

  private:
    QList<TAdaptJSONField> DiscoverFields(const TJSONValue& value, int depth) const;
    // A field of the table with the path that fills it, worked out once per
    // load rather than once per row.
    struct TFieldPath {
        TField* field;
        QString path;
        bool memberName;  // a plain member name: no "." and no "["
    };

    // Runs inside LoadDataSet's suspension of the table's views.
    void Fill(TFDMemTable& table, const TJSONValue& value);
    // inPlace: the table holds the tree's storage, so strings are pointed at.
    void AddRow(TFDMemTable& table, const std::vector<TFieldPath>& paths, const TJSONValue& element,
                bool inPlace);

    TFDMemTable* dataset_ = nullptr;
    QMetaObject::Connection datasetGone_;
    // Field name (exact) to its path in an element, rebuilt at each load.
    QHash<QString, QString> pathMap_;
};
