// The memory table on its own: definitions and fields, opening and closing,
// the record states, the cursor's beginning and end, text limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/data/DatabaseError.h"
#include "platform/data/FDMemTable.h"
#include "tests/support/FailureText.h"
#include "tests/support/QtPrinters.h"

namespace {

// Through a const table, field or list nothing can be changed.
template <class T>
const T& Const();
// The calls sit inside decltype and are not run, so Const needs no body. If a const overload began
// to return something changeable, the build would stop here.
static_assert(std::is_same_v<decltype(Const<TFDMemTable>().FindField({})), const TField*>);
static_assert(std::is_same_v<decltype(Const<TFDMemTable>().FieldByName({})), const TField*>);
static_assert(std::is_same_v<decltype(Const<TFields>()[0]), const TField*>);
static_assert(std::is_same_v<decltype(Const<TFields>().Fields(0)), const TField*>);
static_assert(std::is_same_v<decltype(*Const<TFields>().begin()), const TField* const&>);
static_assert(std::is_same_v<decltype(Const<TField>().DataSet()), const TFDMemTable*>);
static_assert(std::is_same_v<decltype(Const<TFieldDefs>()[0]), const TFieldDef&>);
static_assert(std::is_same_v<decltype(Const<TFieldDefs>().Items(0)), const TFieldDef&>);
static_assert(std::is_same_v<decltype(Const<TFieldDefs>().Find({})), const TFieldDef*>);

// A table with two definitions and no persistent fields, like the direct
// window's table after a load has defined it.
std::unique_ptr<TFDMemTable> TwoColumnTable() {
    auto table = std::make_unique<TFDMemTable>();
    // The object name is what failure messages start with, so the tests expect texts beginning
    // with "T: ".
    table->setObjectName(QStringLiteral("T"));
    // The size of 5 is small enough for short texts to show where a value is cut.
    table->FieldDefs().Add(QStringLiteral("a"), ftWideString, 5);
    table->FieldDefs().Add(QStringLiteral("b"), ftWideString, 255);
    return table;
}

// The table owns the field once AddField has taken it; the returned pointer is for use, not for
// deleting.
TWideStringField* AddField(TFDMemTable& table, const QString& name, int size) {
    auto field = std::make_unique<TWideStringField>();
    field->SetFieldName(name);
    field->SetSize(size);
    return table.AddField(std::move(field));
}

// Fills the first field and leaves the others null. The table must be open, since Append fails on
// a closed one.
void AppendRows(TFDMemTable& table, std::initializer_list<const char*> values) {
    for (const char* value : values) {
        table.Append();
        table.Fields()[0]->SetAsString(QString::fromUtf8(value));
        table.Post();
    }
}

// Reads by display row, so the cursor and any record being entered stay as they are. A record
// still being inserted is in the result too, as an empty string if nothing was written to it.
QStringList Column(TFDMemTable& table, int field = 0) {
    QStringList values;
    const TField& f = *table.Fields()[field];
    for (int row = 0; row < table.DisplayRowCount(); ++row) {
        values << table.DisplayText(row, f);
    }
    return values;
}

// Gives the text of the database error the action raises. If none is raised the result is "<no
// error>", so a missing failure shows up as a plain text mismatch.
QString MessageOf(const std::function<void()>& action) {
    return FailureText<EDatabaseError>(action).value_or(QStringLiteral("<no error>"));
}

// Default fields are made by Open from the definitions and removed by Close, so a field pointer
// taken from such a table must not be kept across a Close.
TEST(FDMemTableTest, DefaultFieldsLiveWhileOpen) {
    auto table = TwoColumnTable();
    EXPECT_FALSE(table->Active());
    EXPECT_EQ(table->Fields().Count(), 0);

    table->Open();
    ASSERT_EQ(table->Fields().Count(), 2);
    const TField* b = table->Fields()[1];
    EXPECT_EQ(b->FieldName(), "b");
    EXPECT_EQ(b->DataType(), ftWideString);
    EXPECT_EQ(b->Size(), 255);
    EXPECT_EQ(b->DisplayWidth(), 255);
    EXPECT_EQ(b->DisplayLabel(), "b");
    // FieldNo counts definitions from 1 while Fields() counts from 0: the field at index 1 has
    // number 2.
    EXPECT_EQ(b->FieldNo(), 2);
    EXPECT_TRUE(table->IsEmpty());
    EXPECT_TRUE(table->Bof());
    EXPECT_TRUE(table->Eof());

    AppendRows(*table, {"x", "y"});
    table->Close();
    EXPECT_EQ(table->Fields().Count(), 0);
    EXPECT_EQ(table->RecordCount(), 0);

    table->Open();
    EXPECT_EQ(table->Fields().Count(), 2);
    EXPECT_EQ(table->RecordCount(), 0) << "closing discards every row";
}

// A field and a list of definitions know their table only through what the
// table hands them: a field's table, place and the name on its failures come
// when the table takes it; a field or a list on its own has none of them.
TEST(FDMemTableTest, PartsKnowTheirTableOnlyOnceItTakesThem) {
    TWideStringField loose;
    loose.SetFieldName(QStringLiteral("x"));
    EXPECT_EQ(loose.DataSet(), nullptr);
    EXPECT_EQ(loose.Index(), -1);
    EXPECT_TRUE(loose.IsNull());
    // With no table to name, the message has no "T: " in front and identifies the field by its own
    // name.
    EXPECT_EQ(MessageOf([&] { loose.SetNull(); }), "Field 'x' has no dataset");
    TFieldDefs working;
    EXPECT_EQ(MessageOf([&] { working[0]; }), "List index out of bounds (0)");

    auto table = TwoColumnTable();
    EXPECT_EQ(MessageOf([&] { table->FieldDefs()[2]; }), "T: List index out of bounds (2)");
    table->Open();
    const TField* b = table->Fields()[1];
    EXPECT_EQ(b->DataSet(), table.get());
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(MessageOf([&] { table->Fields()[2]; }), "T: List index out of bounds (2)");
}

TEST(FDMemTableTest, OpenOnAnOpenTableKeepsRowsAndCursor) {
    auto table = TwoColumnTable();
    table->Open();
    AppendRows(*table, {"1", "2", "3"});
    table->First();
    table->Next();
    // First and Next have put the cursor on record 2. Opening again must change nothing, so the
    // rows are still there and the field still reads "2".
    table->Open();
    EXPECT_EQ(table->RecordCount(), 3);
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_EQ(table->Fields()[0]->AsString(), "2");
}

TEST(FDMemTableTest, CreateDataSetOpensEmptyFromDefinitions) {
    auto table = TwoColumnTable();
    table->CreateDataSet();
    EXPECT_TRUE(table->Active());
    AppendRows(*table, {"1"});
    // Unlike Open, CreateDataSet on an open table starts afresh and drops the row just added.
    table->CreateDataSet();
    EXPECT_EQ(table->RecordCount(), 0);
}

TEST(FDMemTableTest, PersistentFieldsRebuildClearedDefinitionsAndBindByName) {
    TFDMemTable table;
    TWideStringField* id = AddField(table, QStringLiteral("idjob"), 255);
    AddField(table, QStringLiteral("status"), 255)->SetRequired(true);
    // The status field is required but is left null by the Post further down, which would fail
    // with the check on.
    table.SetCheckRequired(false);

    // No definitions: they come from the fields, with their flags.
    table.Open();
    ASSERT_EQ(table.FieldDefs().Count(), 2);
    EXPECT_EQ(table.FieldDefs()[1].Name(), "status");
    EXPECT_EQ(table.FieldDefs()[1].Size(), 255);
    EXPECT_TRUE(table.FieldDefs()[1].Required());
    table.Close();

    // Storage with more columns than fields, names differing in case: the
    // fields bind by name and stay the only fields.
    table.FieldDefs().Clear();
    table.FieldDefs().Add(QStringLiteral("extra"), ftWideString, 255);
    table.FieldDefs().Add(QStringLiteral("STATUS"), ftWideString, 255);
    table.FieldDefs().Add(QStringLiteral("IdJob"), ftWideString, 255);
    table.Open();
    EXPECT_EQ(table.Fields().Count(), 2);
    // IdJob is the third definition, after extra and STATUS, so the field's number is 3 although
    // it stands first among the fields.
    EXPECT_EQ(id->FieldNo(), 3);
    table.Append();
    id->SetAsString(QStringLiteral("42"));
    table.Post();
    EXPECT_EQ(table.FieldByName(QStringLiteral("IDJOB"))->AsString(), "42");
    EXPECT_EQ(table.FindField(QStringLiteral("Status")), table.Fields()[1]);
    // The column extra exists in storage but has no field. FindField answers null for that, where
    // FieldByName would raise an error.
    EXPECT_EQ(table.FindField(QStringLiteral("extra")), nullptr);
}

TEST(FDMemTableTest, OpeningFailuresLeaveTheTableClosed) {
    struct Case {
        const char* what;
        std::function<void(TFDMemTable&)> define;
        const char* message;
        int fieldsAfter;  // no default field survives a failed open
    };
    const Case cases[] = {
        {"neither definitions nor fields", [](TFDMemTable&) {},
         "T: Cannot open a dataset that has no fields", 0},
        {"a persistent field without its column",
         [](TFDMemTable& t) {
             AddField(t, QStringLiteral("idjob"), 255);
             t.FieldDefs().Add(QStringLiteral("other"), ftWideString, 255);
         },
         "T: Field 'idjob' not found", 1},
        {"two persistent fields of one name",
         [](TFDMemTable& t) {
             AddField(t, QStringLiteral("idjob"), 255);
             // The duplicate is found at Open, not when the field is added, and the message uses
             // the spelling of the later one.
             AddField(t, QStringLiteral("IDJOB"), 255);
         },
         "T: Duplicate field name 'IDJOB'", 2},
        {"two columns whose names differ only in case",
         [](TFDMemTable& t) {
             t.FieldDefs().Add(QStringLiteral("a"), ftWideString, 1);
             t.FieldDefs().Add(QStringLiteral("A"), ftWideString, 1);
         },
         "T: Duplicate field name 'A'", 0},
        {"a column renamed to the name of an earlier one",
         [](TFDMemTable& t) {
             t.FieldDefs().Add(QStringLiteral("mensagem"), ftWideString, 1);
             t.FieldDefs().Add(QStringLiteral("status"), ftWideString, 1);
             // The rename itself is accepted. The clash with the first column is found only when
             // the table opens, so the check cannot rely on names as they were when added.
             t.FieldDefs()[1].SetName(QStringLiteral("MENSAGEM"));
         },
         "T: Duplicate field name 'MENSAGEM'", 0},
        {"a column of no type",
         [](TFDMemTable& t) { t.FieldDefs().AddFieldDef().SetName(QStringLiteral("x")); },
         "T: Field 'x' is of an unknown type", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFDMemTable table;
        table.setObjectName(QStringLiteral("T"));
        c.define(table);
        EXPECT_EQ(MessageOf([&] { table.Open(); }), c.message);
        EXPECT_FALSE(table.Active());
        // Persistent fields stay after a failed open, 1 or 2 in the cases that add them, while
        // fields made from definitions must be gone.
        EXPECT_EQ(table.Fields().Count(), c.fieldsAfter);
    }
}

// Lookups by name go through a hash of case-folded names; they must find
// exactly what a comparison without regard to case finds. Every character of
// the Basic Multilingual Plane and some cased ones beyond it, each added only
// when no definition of its name exists yet, as a loader adds them.
TEST(FieldDefsTest, LookupAgreesWithComparisonWithoutCase) {
    std::vector<QString> names;
    auto addRange = [&](char32_t first, char32_t last) {
        for (char32_t c = first; c <= last; ++c) {
            // The values from D800 to DFFF are halves of surrogate pairs and not characters by
            // themselves, so they are left out.
            if (c < 0xD800 || c > 0xDFFF) {
                names.push_back(QString::fromUcs4(&c, 1));
            }
        }
    };
    addRange(0, 0xFFFF);
    addRange(0x10400, 0x1044F);  // Deseret capitals and small letters
    addRange(0x1E900, 0x1E943);  // Adlam
    names.push_back(QStringLiteral("Stra\u00DFe"));
    names.push_back(QStringLiteral("STRASSE"));
    // One Greek word in capitals and in small letters. Capital sigma has two small forms, one used
    // at the end of a word, and both must match it.
    names.push_back(QStringLiteral("\u03A3\u0399\u03A3\u03A5\u03A6\u039F\u03A3"));
    names.push_back(QStringLiteral("\u03C3\u03B9\u03C3\u03C5\u03C6\u03BF\u03C2"));

    TFieldDefs defs;
    for (const QString& name : names) {
        // The lookup under test also decides what is added. "A" comes first and is added; when "a"
        // comes, IndexOf finds "A" and nothing is added, so later both names lead to the same
        // definition.
        if (defs.IndexOf(name) < 0) {
            defs.Add(name, ftWideString, 1);
        }
    }
    // No name found where the comparison finds nothing...
    for (const QString& name : names) {
        const int found = defs.IndexOf(name);
        // An assertion that stops the test, since a broken lookup could otherwise report tens of
        // thousands of names.
        ASSERT_GE(found, 0) << name.toStdString();
        ASSERT_EQ(defs[found].Name().compare(name, Qt::CaseInsensitive), 0) << name.toStdString();
    }
    // ...and no two definitions the comparison calls equal: sorted by it,
    // equal names would sit side by side.
    std::vector<QString> kept;
    for (int i = 0; i < defs.Count(); ++i) {
        kept.push_back(defs[i].Name());
    }
    std::sort(kept.begin(), kept.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (std::size_t i = 1; i < kept.size(); ++i) {
        ASSERT_NE(kept[i - 1].compare(kept[i], Qt::CaseInsensitive), 0)
            << kept[i - 1].toStdString() << " " << kept[i].toStdString();
    }
    EXPECT_EQ(defs.IndexOf(QStringLiteral("strasse")), defs.IndexOf(QStringLiteral("STRASSE")));
    EXPECT_NE(defs.IndexOf(QStringLiteral("strasse")), defs.IndexOf(QStringLiteral("stra\u00DFe")))
        << "letter case only: \u00DF is not \"ss\"";
}

TEST(FieldDefsTest, LookupFollowsRenamesClearingAndCopies) {
    TFieldDefs defs;
    defs.Add(QStringLiteral("idjob"), ftWideString, 1);
    // A list of definitions accepts duplicate names; it is opening a table that refuses them.
    // Lookup gives the lowest index.
    defs.Add(QStringLiteral("IDJOB"), ftWideString, 1);
    // The new definition has an empty name, so looking up an empty string finds it at index 2
    // until it is renamed.
    defs.AddFieldDef();
    EXPECT_EQ(defs.IndexOf(QStringLiteral("IdJob")), 0) << "the first of a name";
    EXPECT_EQ(defs.IndexOf(QString()), 2);

    defs[0].SetName(QStringLiteral("status"));
    defs[2].SetName(QStringLiteral("mensagem"));
    // With the first idjob renamed, the lookup must move on to the second one at index 1 and not
    // keep the old answer or lose the name.
    EXPECT_EQ(defs.IndexOf(QStringLiteral("idjob")), 1);
    EXPECT_EQ(defs.Find(QStringLiteral("STATUS")), &defs[0]);
    EXPECT_EQ(defs.IndexOf(QStringLiteral("Mensagem")), 2);
    EXPECT_EQ(defs.IndexOf(QString()), -1);
    defs.Add(QStringLiteral("Status"), ftWideString, 1);
    // The added Status stands at index 3, behind the renamed definition at 0, so the earlier one
    // is still found.
    EXPECT_EQ(defs.IndexOf(QStringLiteral("status")), 0);

    TFieldDefs copy;
    copy.Add(QStringLiteral("old"), ftWideString, 1);
    // Assign replaces what the copy held, so "old" is no longer found and the names have the
    // indexes they have in the source list.
    copy.Assign(defs);
    EXPECT_EQ(copy.IndexOf(QStringLiteral("old")), -1);
    EXPECT_EQ(copy.IndexOf(QStringLiteral("MENSAGEM")), 2);

    defs.Clear();
    EXPECT_EQ(defs.IndexOf(QStringLiteral("idjob")), -1);
    defs.Add(QStringLiteral("telefone"), ftWideString, 1);
    EXPECT_EQ(defs.IndexOf(QStringLiteral("Telefone")), 0);
}

TEST(FDMemTableTest, DefinitionsAndFieldShapeChangeOnlyWhileClosed) {
    auto table = TwoColumnTable();
    TFieldDefs replacement;
    replacement.Add(QStringLiteral("z"), ftWideString, 3).SetReadOnly(true);
    // Assign takes over the flags as well as the name, type and size.
    table->FieldDefs().Assign(replacement);
    ASSERT_EQ(table->FieldDefs().Count(), 1);
    EXPECT_TRUE(table->FieldDefs()[0].ReadOnly());

    table->Open();
    const QString open = "T: Cannot perform this operation on an open dataset";
    EXPECT_EQ(MessageOf([&] { table->FieldDefs().Clear(); }), open);
    EXPECT_EQ(MessageOf([&] { table->FieldDefs().Add(QStringLiteral("q"), ftWideString); }), open);
    EXPECT_EQ(MessageOf([&] { table->FieldDefs()[0].SetSize(9); }), open);
    EXPECT_EQ(MessageOf([&] { table->Fields()[0]->SetSize(9); }), open);
    // The refused SetSize(9) has left the size at 3: the check for an open table comes before the
    // change.
    EXPECT_EQ(table->FieldDefs()[0].Size(), 3);
    // Display settings are not part of the storage.
    table->Fields()[0]->SetDisplayWidth(7);
    EXPECT_EQ(table->Fields()[0]->DisplayWidth(), 7);
}

TEST(FDMemTableTest, TextIsCutToTheFieldSizeAndNullIsNotEmpty) {
    auto table = TwoColumnTable();
    table->Open();
    TField& a = *table->Fields()[0];
    TField& b = *table->Fields()[1];
    table->Append();
    EXPECT_TRUE(a.IsNull());
    // 300 characters go into a field of 255, and the value is already cut when read back before
    // Post.
    b.SetAsString(QString(300, QLatin1Char('m')));
    EXPECT_EQ(b.AsString(), QString(255, QLatin1Char('m')));
    a.SetAsString(QStringLiteral("abcdefgh"));
    table->Post();
    EXPECT_EQ(a.AsString(), "abcde");
    EXPECT_EQ(b.AsString().size(), 255);

    // A cut never leaves half of a surrogate pair (a = 5 code units).
    struct Cut {
        // Each emoji takes two code units. After "abcd" only one unit is left, so the emoji is
        // dropped whole and 4 units are stored. After "abc" it fits exactly and the x is dropped.
        // Of three emojis, 6 units, two are kept, 4 units.
        const char16_t* text;
        const char16_t* stored;
    } cuts[] = {
        {u"abcd\U0001F600", u"abcd"},
        {u"abc\U0001F600x", u"abc\U0001F600"},
        {u"abcde\U0001F600", u"abcde"},
        {u"\U0001F600\U0001F600\U0001F600", u"\U0001F600\U0001F600"},
    };
    for (const Cut& c : cuts) {
        table->Edit();
        a.SetAsString(QString::fromUtf16(c.text));
        table->Post();
        EXPECT_EQ(a.AsString(), QString::fromUtf16(c.stored));
    }

    table->Edit();
    // A null QString still counts as text here, so the field becomes empty and not null. Only
    // SetNull makes it null.
    a.SetAsString(QString());
    EXPECT_FALSE(a.IsNull()) << "text, even empty, is not null";
    a.SetNull();
    EXPECT_TRUE(a.IsNull());
    // A null field reads as empty text too, so IsNull is the way to tell the two apart.
    EXPECT_EQ(a.AsString(), "");
}

TEST(FDMemTableTest, TextKeepsEveryCharacterHoweverItIsGiven) {
    auto table = TwoColumnTable();
    table->Open();
    TField& b = *table->Fields()[1];
    const QString wide = QStringLiteral("a\u00e7\u20ac\U0001F600");
    table->Append();
    // The first and third rows hold the same four characters, given as 4 bytes of Latin-1 here and
    // as 6 bytes of UTF-8 below. Each must be decoded by its own encoding to come out equal.
    b.SetAsString(QLatin1StringView("a\xe7\xe3o"));
    table->Post();
    table->Append();
    // The euro sign and the emoji do not fit in one byte per character, so this row fails if text
    // is stored narrowed.
    b.SetAsString(wide);
    table->Post();
    table->Append();
    b.SetAsString(QUtf8StringView("a\xc3\xa7\xc3\xa3o"));
    table->Post();
    EXPECT_EQ(Column(*table, 1), (QStringList{"a\u00e7\u00e3o", wide, "a\u00e7\u00e3o"}));
}

TEST(FDMemTableTest, RewritingRowsOverAndOverKeepsEveryValue) {
    // Enough rewrites of long values that the text they leave behind is
    // dropped several times over while the rows are in use.
    auto table = TwoColumnTable();
    table->Open();
    TField& a = *table->Fields()[0];
    TField& b = *table->Fields()[1];
    for (int row = 0; row < 3; ++row) {
        table->Append();
        a.SetAsString(QString::number(row));
        b.SetAsString(QString(200, QChar(u'0' + row)));
        table->Post();
    }
    // The middle row is rewritten while its neighbours are left alone, so the final check shows
    // both that the latest value is kept and that the untouched rows did not suffer.
    for (int round = 0; round < 5000; ++round) {
        table->SetRecNo(2);
        table->Edit();
        b.SetAsString(QString(255, QChar(0x4E00 + round % 100)));
        // Every third round is cancelled, which must bring back the value posted before. The last
        // round, 4999, leaves a remainder of 1 and is posted, so the expected character is 0x4E00
        // + 99.
        if (round % 3 == 0) {
            table->Cancel();
        } else {
            table->Post();
        }
        // A cancelled append adds no row but still writes 255 characters that are then of no use
        // to any record.
        table->Append();
        b.SetAsString(QString(255, QLatin1Char('x')));
        table->Cancel();
    }
    EXPECT_EQ(Column(*table), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(Column(*table, 1),
              (QStringList{QString(200, u'0'), QString(255, QChar(0x4E00 + 4999 % 100)),
                           QString(200, u'2')}));
    // Record numbers start at 1, so this is the last of the three rows.
    table->SetRecNo(3);
    table->Delete();
    EXPECT_EQ(Column(*table, 1).size(), 2);
    EXPECT_EQ(Column(*table, 1).front(), QString(200, u'0'));
}

TEST(FDMemTableTest, WritesNeedEditModeAndAWritableField) {
    auto table = TwoColumnTable();
    // Set on the definition before opening, because the default field gets its flag from there and
    // definitions are locked while the table is open.
    table->FieldDefs()[1].SetReadOnly(true);
    TField* a = nullptr;
    EXPECT_EQ(MessageOf([&] { table->Append(); }),
              "T: Cannot perform this operation on a closed dataset");
    table->Open();
    // The field can be fetched only now, since default fields do not exist before Open.
    a = table->Fields()[0];
    EXPECT_EQ(MessageOf([&] { a->SetAsString(QStringLiteral("x")); }),
              "T: Dataset not in edit or insert mode");
    EXPECT_EQ(MessageOf([&] { table->Post(); }), "T: Dataset not in edit or insert mode");
    EXPECT_EQ(MessageOf([&] { table->Delete(); }),
              "T: Cannot perform this operation on an empty dataset");
    // The table is now in insert mode, so the mode check passes and the refusal that follows comes
    // from the field being read-only.
    table->Append();
    EXPECT_EQ(MessageOf([&] { table->Fields()[1]->SetAsString(QStringLiteral("x")); }),
              "T: Field 'b' cannot be modified");
    EXPECT_EQ(MessageOf([&] { table->FieldByName(QStringLiteral("nope")); }),
              "T: Field 'nope' not found");
}

TEST(FDMemTableTest, RequiredFieldsAreCheckedOnlyWhenAsked) {
    auto table = TwoColumnTable();
    table->FieldDefs()[0].SetRequired(true);
    table->Open();
    table->Append();
    EXPECT_EQ(MessageOf([&] { table->Post(); }), "T: Field 'a' must have a value");
    // A failed Post leaves the record being entered as it was. The same record can then be posted
    // once the check is off, without a second Append.
    EXPECT_EQ(table->State(), dsInsert);
    table->SetCheckRequired(false);
    table->Post();
    EXPECT_EQ(table->RecordCount(), 1);
}

TEST(FDMemTableTest, EditPostCancelAndDelete) {
    auto table = TwoColumnTable();
    table->Open();
    AppendRows(*table, {"1", "2", "3"});
    // The field reads whichever record the cursor is on, so this one reference gives different
    // values as the table moves.
    TField& a = *table->Fields()[0];

    table->First();
    table->Edit();
    EXPECT_EQ(table->State(), dsEdit);
    a.SetAsString(QStringLiteral("one"));
    EXPECT_TRUE(table->Modified());
    table->Cancel();
    EXPECT_EQ(table->State(), dsBrowse);
    // Cancel has dropped the typed "one" and the stored value is back.
    EXPECT_EQ(a.AsString(), "1");

    table->Edit();
    a.SetAsString(QStringLiteral("one"));
    table->Post();
    EXPECT_EQ(Column(*table), QStringList({"one", "2", "3"}));

    // Insert goes before the current row; its cancel puts the cursor back.
    table->Next();
    table->Insert();
    // The cursor was on record 2 and the new record takes that place, so the number stays 2 and
    // the old row moves to 3. The column shows the new record as an empty text.
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_EQ(Column(*table), QStringList({"one", "", "2", "3"}));
    table->Cancel();
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_EQ(a.AsString(), "2");
    table->Insert();
    a.SetAsString(QStringLiteral("1.5"));
    table->Post();
    EXPECT_EQ(Column(*table), QStringList({"one", "1.5", "2", "3"}));
    // After Post the cursor stays on the record just inserted, now a stored row at place 2.
    EXPECT_EQ(table->RecNo(), 2);

    // Deleting the last row leaves the cursor on the new last row.
    table->Last();
    table->Delete();
    EXPECT_EQ(Column(*table), QStringList({"one", "1.5", "2"}));
    EXPECT_EQ(a.AsString(), "2");
    // Delete during an insert drops the new record only.
    table->Append();
    // The appended record was never posted, so the count remains 3 and the table returns to
    // browsing, as after Cancel.
    table->Delete();
    EXPECT_EQ(table->RecordCount(), 3);
    EXPECT_EQ(table->State(), dsBrowse);
}

TEST(FDMemTableTest, EditOnAnEmptyTableStartsANewRecord) {
    auto table = TwoColumnTable();
    table->Open();
    table->Edit();
    EXPECT_EQ(table->State(), dsInsert);
    // A record being entered is displayed but not yet stored: one display row, zero records. Code
    // that walks the display must use the former count.
    EXPECT_EQ(table->DisplayRowCount(), 1);
    EXPECT_EQ(table->RecordCount(), 0);
}

TEST(FDMemTableTest, LeavingARecordPostsAChangedOneAndDropsAnUntouchedOne) {
    auto table = TwoColumnTable();
    table->Open();
    AppendRows(*table, {"1"});
    table->Append();
    // Moving away ends the insert. Whether the record is kept depends on a field having been
    // written, not on what was written being valid or complete.
    table->First();  // untouched: dropped
    EXPECT_EQ(table->RecordCount(), 1);
    table->Append();
    table->Fields()[0]->SetAsString(QStringLiteral("2"));
    table->First();  // changed: posted
    EXPECT_EQ(Column(*table), QStringList({"1", "2"}));
}

TEST(FDMemTableTest, CloseAndReopenDiscardAnUnpostedEdit) {
    auto table = TwoColumnTable();
    table->Open();
    AppendRows(*table, {"kept"});
    table->Edit();
    table->Fields()[0]->SetAsString(QStringLiteral("typed"));
    // Closing does not post, unlike moving to another record. The posted row "kept" goes as well,
    // because closing discards the rows, so the reopened table is empty.
    table->Close();
    EXPECT_EQ(table->State(), dsInactive);
    table->Open();
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(table->RecordCount(), 0);
}

// The beginning and end flags the navigator's buttons follow.
TEST(FDMemTableTest, BeginningAndEndFollowTheMovesThatReachThem) {
    struct Step {
        const char* what;
        std::function<void(TFDMemTable&)> act;
        // Counted from 1; 0 means the table has no record.
        int recNo;
        bool bof;
        bool eof;
    };
    auto table = TwoColumnTable();
    table->Open();
    // The steps run in order on one table, each from where the one before left the cursor.
    // Arriving on the last row by Next does not set Eof; the following Next, which cannot move,
    // does. First and Last set their flag at once.
    const Step steps[] = {
        {"empty after opening", [](TFDMemTable&) {}, 0, true, true},
        {"loaded then First",
         [](TFDMemTable& t) {
             AppendRows(t, {"1", "2", "3"});
             t.First();
         },
         1, true, false},
        {"Next leaves the beginning", [](TFDMemTable& t) { t.Next(); }, 2, false, false},
        {"Next onto the last row", [](TFDMemTable& t) { t.Next(); }, 3, false, false},
        {"Next stopped at the last row", [](TFDMemTable& t) { t.Next(); }, 3, false, true},
        {"Prior", [](TFDMemTable& t) { t.Prior(); }, 2, false, false},
        {"MoveBy past the start stops", [](TFDMemTable& t) { EXPECT_EQ(t.MoveBy(-5), -1); }, 1,
         true, false},
        {"Last", [](TFDMemTable& t) { t.Last(); }, 3, false, true},
        {"SetRecNo", [](TFDMemTable& t) { t.SetRecNo(2); }, 2, false, false},
        {"deleting every row",
         [](TFDMemTable& t) {
             while (!t.IsEmpty()) {
                 t.Delete();
             }
         },
         0, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*table);
        EXPECT_EQ(table->RecNo(), step.recNo);
        EXPECT_EQ(table->Bof(), step.bof);
        EXPECT_EQ(table->Eof(), step.eof);
    }
}

TEST(FDMemTableTest, OneRowTableAfterLoadingAndAfterNext) {
    auto table = TwoColumnTable();
    table->Open();
    AppendRows(*table, {"only"});
    table->First();
    EXPECT_TRUE(table->Bof());
    // The single row is both first and last, yet First sets only Bof. Eof waits for a Next that
    // finds nowhere to go.
    EXPECT_FALSE(table->Eof());
    table->Next();
    EXPECT_TRUE(table->Eof());
    EXPECT_TRUE(table->Bof()) << "a move that went nowhere leaves the beginning as it was";
    EXPECT_EQ(table->RecNo(), 1);
}

TEST(FDMemTableTest, LoadingAndDestroyingFlags) {
    auto table = TwoColumnTable();
    table->BeginLoading();
    EXPECT_TRUE(table->IsLoading());
    table->EndLoading();
    EXPECT_FALSE(table->IsLoading());

    bool destroyingSeen = false;
    // The handler runs while the table is being destroyed, and the flag must already be set by
    // then so that listeners can tell this from an ordinary close.
    QObject::connect(table.get(), &TFDMemTable::Destroying,
                     [&](TFDMemTable* t) { destroyingSeen = t->IsDestroying(); });
    table.reset();
    EXPECT_TRUE(destroyingSeen);
}

}  // namespace
