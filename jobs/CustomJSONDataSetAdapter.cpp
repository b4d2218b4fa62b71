#include "jobs/CustomJSONDataSetAdapter.h"

#include "platform/data/FDMemTable.h"
#include "platform/data/Field.h"
#include "platform/data/FieldDefs.h"
#include "platform/json/JSONValue.h"

#include <QHash>
#include <QScopeGuard>

#include <optional>

namespace {

// Every discovered field is stored as text of this many UTF-16 code units.
constexpr int kDiscoveredFieldSize = 255;

void Unfold(const TJSONValue& value, const QString& prefix, int depth,
            QList<TAdaptJSONField>& fields) {
    if (depth <= 0) {
        return;
    }
    if (value.IsObject()) {
        if (!prefix.isEmpty()) {
            fields.append({prefix, prefix, TAdaptJSONField::TKind::Object});
            --depth;
        }
        const auto& object = static_cast<const TJSONObject&>(value);
        for (int i = 0; i < object.Count(); ++i) {
            const TJSONPair* pair = object.Pair(i);
            const QString name = pair->Name();
            Unfold(*pair->JsonValue(), prefix.isEmpty() ? name : prefix + u'.' + name, depth,
                   fields);
        }
    } else if (!prefix.isEmpty()) {
        fields.append(
            {prefix, prefix,
             value.IsArray() ? TAdaptJSONField::TKind::Array : TAdaptJSONField::TKind::Value});
    }
}

// Finds an element's members by name for one row. A wide object is indexed
// first, so that filling n fields from n members costs n lookups rather than
// n scans; the usual job of four members is scanned directly.
class TMemberLookup {
  public:
    static constexpr int kIndexFrom = 32;

    TMemberLookup(const TJSONObject& object, std::size_t lookups) : object_(object) {
        if (object.Count() >= kIndexFrom && lookups >= std::size_t{kIndexFrom}) {
            index_.reserve(object.Count());
            // Backwards, so that the first of equal names is the one kept.
            for (int i = object.Count() - 1; i >= 0; --i) {
                const TJSONPair* pair = object.Pair(i);
                index_.insert(pair->Name(), pair->JsonValue());
            }
        }
    }

    const TJSONValue* Find(const QString& name) const {
        return index_.isEmpty() ? object_.GetValue(name) : index_.value(name, nullptr);
    }

  private:
    const TJSONObject& object_;
    QHash<QString, const TJSONValue*> index_;
};

// Runs work with the table's views suspended, and resumes them whatever
// happens. After a success they are resumed outside the guard, so that a
// view's failure to show the new rows still reaches the caller.
template <class Work>
void WithControlsDisabled(TFDMemTable& table, Work&& work) {
    table.DisableControls();
    auto resume = qScopeGuard([&table] { table.EnableControls(); });
    work();
    resume.dismiss();
    table.EnableControls();
}

}  // namespace

TCustomJSONDataSetAdapter::TCustomJSONDataSetAdapter(QObject* parent) : QObject(parent) {}

TCustomJSONDataSetAdapter::~TCustomJSONDataSetAdapter() = default;

void TCustomJSONDataSetAdapter::SetDataset(TFDMemTable* table) {
    if (table == dataset_) {
        return;
    }
    QObject::disconnect(datasetGone_);
    dataset_ = table;
    if (table) {
        datasetGone_ = connect(table, &TFDMemTable::Destroying, this,
                               [this](TFDMemTable*) { dataset_ = nullptr; });
    }
}

void TCustomJSONDataSetAdapter::UpdateDataSet(const TJSONValue& value) {
    LoadDataSet(value, Depth());
}

QString TCustomJSONDataSetAdapter::KindName(const TJSONValue& value) {
    switch (value.Kind()) {
        case TJSONKind::Object:
            return QStringLiteral("JSONObject");
        case TJSONKind::Array:
            return QStringLiteral("JSONArray");
        case TJSONKind::String:
            return QStringLiteral("JSONString");
        case TJSONKind::Number:
            return QStringLiteral("JSONNumber");
        case TJSONKind::True:
            return QStringLiteral("JSONTrue");
        case TJSONKind::False:
            return QStringLiteral("JSONFalse");
        case TJSONKind::Null:
            return QStringLiteral("JSONNull");
    }
    return QString();
}

QString TCustomJSONDataSetAdapter::DefaultFieldName(const TJSONValue& value) const {
    return KindName(value);
}

QList<TAdaptJSONField> TCustomJSONDataSetAdapter::DiscoverFields(const TJSONValue& value,
                                                                 int depth) const {
    QList<TAdaptJSONField> fields;
    // Only the first element of an array decides: discovery costs the same
    // whatever the number of rows.
    const TJSONValue* sample = &value;
    if (value.IsArray()) {
        sample = static_cast<const TJSONArray&>(value).Item(0);
        if (!sample) {
            return fields;
        }
    }
    if (sample->IsObject()) {
        Unfold(*sample, QString(), depth, fields);
    } else {
        fields.append({DefaultFieldName(*sample), QString(),
                       sample->IsArray() && sample != &value ? TAdaptJSONField::TKind::Array
                                                             : TAdaptJSONField::TKind::Value});
    }
    return fields;
}

void TCustomJSONDataSetAdapter::LoadDataSet(const TJSONValue& value, int depth) {
    TFDMemTable* table = dataset_;
    if (!table || table->IsLoading() || table->IsDestroying()) {
        return;
    }
    pathMap_.clear();
    TFieldDefs working;
    for (const TAdaptJSONField& field : DiscoverFields(value, qMax(depth, 1))) {
        if (working.IndexOf(field.Name) < 0) {
            working.Add(field.Name, ftWideString, kDiscoveredFieldSize);
        }
        pathMap_.insert(field.Name, field.Path);
    }
    // The views hear of the reload once, when the rows are in: closing, the
    // new definitions and the rows reach them as one change.
    WithControlsDisabled(*table, [&] {
        table->Close();
        if (table->HasPersistentFields()) {
            for (int i = 0; i < working.Count(); ++i) {
                TFieldDef& def = working[i];
                if (const TField* field = table->FindField(def.Name())) {
                    def.SetDataType(field->DataType());
                    def.SetSize(field->Size());
                    def.SetRequired(field->Required());
                    def.SetReadOnly(field->ReadOnly());
                }
            }
            for (const TField* field : table->Fields()) {
                if (working.IndexOf(field->FieldName()) < 0) {
                    TFieldDef& def = working.Add(field->FieldName(), field->DataType(),
                                                 field->Size(), field->Required());
                    def.SetReadOnly(field->ReadOnly());
                }
            }
        }
        table->FieldDefs().Assign(working);
        Fill(*table, value);
    });
}

void TCustomJSONDataSetAdapter::Fill(TFDMemTable& table, const TJSONValue& value) {
    if (table.Fields().Count() == 0 && table.FieldDefs().IsEmpty()) {
        return;
    }
    if (!table.Active()) {
        table.CreateDataSet();
        if (!table.Active()) {
            table.Open();
        }
    }
    // The rows point at the strings of a tree that lives on its own
    // instead of copying them; a value borrowed from a tree is copied.
    TStorageShare storage = value.Storage();
    const bool inPlace = static_cast<bool>(storage);
    table.HoldText(std::move(storage));
    // A field without a recorded path is looked up by its own name.
    std::vector<TFieldPath> paths;
    for (TField* field : table.Fields()) {
        const auto recorded = pathMap_.constFind(field->FieldName());
        const QString path =
            recorded != pathMap_.constEnd() ? recorded.value() : field->FieldName();
        paths.push_back(
            {field, path, !path.isEmpty() && !path.contains(u'.') && !path.contains(u'[')});
    }
    if (value.IsArray()) {
        const auto& array = static_cast<const TJSONArray&>(value);
        table.ReserveRows(table.RecordCount() + array.Count());
        for (int i = 0; i < array.Count(); ++i) {
            AddRow(table, paths, *array.Item(i), inPlace);
        }
    } else {
        AddRow(table, paths, value, inPlace);
    }
    table.First();
}

void TCustomJSONDataSetAdapter::AddRow(TFDMemTable& table, const std::vector<TFieldPath>& paths,
                                       const TJSONValue& element, bool inPlace) {
    table.Append();
    try {
        const std::optional<TMemberLookup> members =
            element.IsObject()
                ? std::optional<TMemberLookup>(
                      std::in_place, static_cast<const TJSONObject&>(element), paths.size())
                : std::nullopt;
        for (const TFieldPath& step : paths) {
            TField* field = step.field;
            // A plain member name on an object is the path lookup's first
            // step, taken directly.
            const TJSONValue* found = step.memberName && members
                                          ? members->Find(step.path)
                                          : element.GetValueByPath(step.path);
            if (!found || found->IsNull()) {
                field->SetNull();
            } else if (found->IsTrue()) {
                field->SetAsString(QStringLiteral("True"));
            } else if (found->IsFalse()) {
                field->SetAsString(QStringLiteral("False"));
            } else if (found->IsObject() || found->IsArray()) {
                field->SetAsString(found->ToString());
            } else if (!found->IsNumber()) {
                if (inPlace) {
                    field->SetAsStringView(found->Characters());
                } else {
                    field->SetAsString(found->Characters());
                }
            } else {
                // A number's display text may fail; the row keeps what it has.
                field->SetAsString(found->Value());
            }
        }
    } catch (...) {
        table.Post();
        throw;
    }
    table.Post();
}
