/*
 * Sets up the two memory tables before their first load: one gets a fixed set of text columns
 * taken from kJobFields, the other is left to take its columns from the data.
 */
#include "jobs/JobTable.h"

#include <memory>

#include "platform/data/FDMemTable.h"

TJobTableFields DefineJobTable(TFDMemTable& table) {
    table.SetCheckRequired(false);
    std::array<TWideStringField*, kJobFields.size()> made{};
    for (std::size_t i = 0; i < kJobFields.size(); ++i) {
        const QString name = QString::fromLatin1(kJobFields[i].name);
        table.FieldDefs().Add(name, ftWideString, kJobFieldSize);
        auto field = std::make_unique<TWideStringField>();
        field->SetFieldName(name);
        field->SetSize(kJobFieldSize);
        field->SetDisplayWidth(kJobFields[i].displayWidth);
        made[i] = table.AddField(std::move(field));
    }
    // Matched by position: a field added to or moved in kJobFields needs the same change here and
    // in TJobTableFields.
    return {made[0], made[1], made[2], made[3]};
}

void DefineDirectTable(TFDMemTable& table) {
    table.SetCheckRequired(false);
}
