// What a memory table holds, in the shape tests compare.
#pragma once

#include <QStringList>

#include "platform/data/FDMemTable.h"
#include "platform/data/Field.h"

// The names of the table's fields, in their order.
inline QStringList FieldNames(const TFDMemTable& table) {
    QStringList names;
    for (const TField* field : table.Fields()) {
        names << field->FieldName();
    }
    return names;
}
