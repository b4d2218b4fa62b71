// The job table: one row per SMS job of the last search, with the job's
// identifier, phone number, message and status as text of at most 255 UTF-16
// code units, or null.
#pragma once

#include <array>

class TFDMemTable;
class TWideStringField;

struct TJobField {
    const char* name;
    // Initial column width in digit widths. The status column is left as
    // wide as its title.
    int displayWidth;
};

inline constexpr int kJobFieldSize = 255;
// In column order.
inline constexpr std::array<TJobField, 4> kJobFields = {{
    {"idjob", 10},
    {"telefone", 20},
    {"mensagem", 60},
    {"status", 1},
}};

struct TJobTableFields {
    TWideStringField* idjob;
    TWideStringField* telefone;
    TWideStringField* mensagem;
    TWideStringField* status;
};

// Gives a closed table without fields the job table's stored definition: a
// wide-string field definition of size 255 per job field, and a persistent
// field per job field bound to it. The persistent fields keep the table
// openable with exactly the job columns whatever its definitions become.
// No required-field check on posting.
TJobTableFields DefineJobTable(TFDMemTable& table);

// The direct search window's table: no definitions and no fields of its own
// (every load brings its own), no required-field check on posting.
void DefineDirectTable(TFDMemTable& table);
