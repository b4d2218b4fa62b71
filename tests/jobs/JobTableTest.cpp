// The job table as both windows define it, and what the main window shows
// of it before any search.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHeaderView>

#include "forms/Pesquisar.h"
#include "forms/main.h"
#include "jobs/JobTable.h"
#include "platform/data/DataSource.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DBNavigator.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TableFields.h"

namespace {

// The order of both the definitions and the fields; the loops below use it by index.
const QStringList kJobColumns = {"idjob", "telefone", "mensagem", "status"};

TEST(JobTableTest, DefinitionHasFourWideStringColumnsAndPersistentFields) {
    TFDMemTable table;
    // The returned pointers are the table's own fields, not copies, as the comparison with
    // Fields() below shows. They must not be used after the table is gone.
    const TJobTableFields fields = DefineJobTable(table);
    EXPECT_FALSE(table.Active());
    EXPECT_FALSE(table.CheckRequired());
    ASSERT_EQ(table.FieldDefs().Count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table.FieldDefs()[i].Name(), kJobColumns[i]);
        EXPECT_EQ(table.FieldDefs()[i].DataType(), ftWideString);
        EXPECT_EQ(table.FieldDefs()[i].Size(), 255);
        EXPECT_FALSE(table.FieldDefs()[i].Required());
        EXPECT_FALSE(table.FieldDefs()[i].ReadOnly());
    }
    EXPECT_EQ(FieldNames(table), kJobColumns);
    const TWideStringField* made[] = {fields.idjob, fields.telefone, fields.mensagem,
                                      fields.status};
    // Display widths in characters, in the order of kJobColumns. They affect only what a grid
    // shows: status is 1 wide but still holds 255 characters.
    const int widths[] = {10, 20, 60, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(made[i], table.Fields()[i]);
        EXPECT_EQ(made[i]->Size(), 255);
        EXPECT_EQ(made[i]->DisplayWidth(), widths[i]);
        EXPECT_EQ(made[i]->DisplayLabel(), kJobColumns[i]);
    }
    // Lookup by name ignores case.
    EXPECT_EQ(table.FindField(QStringLiteral("IDJOB")), fields.idjob);
}

TEST(JobTableTest, ReopensWithTheFourColumnsWhateverTheDefinitionsBecame) {
    TFDMemTable table;
    const TJobTableFields fields = DefineJobTable(table);

    // Cleared, as after an empty reply: the fields bring their columns back.
    table.FieldDefs().Clear();
    table.Open();
    EXPECT_EQ(table.FieldDefs().Count(), 4);
    EXPECT_EQ(FieldNames(table), kJobColumns);
    EXPECT_TRUE(table.IsEmpty());
    table.Close();

    // Replaced by what a reply's first job had, extra members included and
    // status missing, with the job columns a loader appends.
    table.FieldDefs().Clear();
    // The job columns stand in another order here, with two strangers among them, so the fields
    // can only find their columns by name. idjob, the first field, belongs to the third
    // definition.
    for (const char* name : {"extra", "telefone", "idjob", "mensagem", "nested.x", "status"}) {
        table.FieldDefs().Add(QString::fromLatin1(name), ftWideString, 255);
    }
    table.Open();
    EXPECT_EQ(FieldNames(table), kJobColumns);
    // Writes through the fields made at the start, which must still be tied to the right columns
    // after the definitions were replaced. 300 characters are cut to 255, and the unset status is
    // posted as null.
    table.Append();
    fields.idjob->SetAsString(QStringLiteral("7"));
    fields.mensagem->SetAsString(QString(300, QLatin1Char('x')));
    table.Post();
    EXPECT_EQ(fields.idjob->AsString(), "7");
    EXPECT_EQ(fields.mensagem->AsString(), QString(255, QLatin1Char('x')));
    EXPECT_TRUE(fields.status->IsNull());
}

TEST(JobTableTest, MainWindowShowsAnEmptyGridAndADisabledNavigatorBeforeAnySearch) {
    TfrmPesquisar window;
    EXPECT_FALSE(window.FDMemTable1->IsLoading());
    EXPECT_FALSE(window.FDMemTable1->Active());
    EXPECT_EQ(window.FDMemTable1->objectName(), "FDMemTable1");
    // The window's own field pointers must be those in its table, or code using them would miss
    // the loaded row.
    EXPECT_EQ(window.FDMemTable1idjob, window.FDMemTable1->FieldByName(QStringLiteral("idjob")));
    EXPECT_EQ(window.FDMemTable1status->DisplayWidth(), 1);
    EXPECT_EQ(window.DataSource1->DataSet(), window.FDMemTable1);
    EXPECT_TRUE(window.DataSource1->AutoEdit());
    EXPECT_EQ(window.DBGrid1->DataSource(), window.DataSource1);
    EXPECT_EQ(window.DBNavigator1->DataSource(), window.DataSource1);

    // With its table closed the grid keeps one column with a blank title, not zero columns.
    EXPECT_EQ(window.DBGrid1->model()->columnCount(), 1);
    EXPECT_EQ(window.DBGrid1->model()->rowCount(), 0);
    EXPECT_EQ(window.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), "");
    for (int i = 0; i < TDBNavigator::kButtonCount; ++i) {
        EXPECT_FALSE(window.DBNavigator1->Button(static_cast<TNavigateBtn>(i))->isEnabled()) << i;
    }

    // Opened empty (as after a reply without body): the four columns, sized
    // by the rule in the window's font.
    window.FDMemTable1->Open();
    TDBGrid& grid = *window.DBGrid1;
    ASSERT_EQ(grid.model()->columnCount(), 4);
    const int digit = QFontMetrics(grid.font()).horizontalAdvance(QLatin1Char('0'));
    const QFontMetrics titles(grid.horizontalHeader()->font());
    // A column is as wide as its display width in digits or its title, whichever is more, plus 4
    // pixels. If a digit took 6 pixels and the title less than 60, idjob would be 10 * 6 + 4 = 64
    // wide.
    EXPECT_EQ(grid.columnWidth(0), std::max(10 * digit, titles.horizontalAdvance("idjob")) + 4);
    // One digit is narrower than the title, so here the title decides.
    EXPECT_EQ(grid.columnWidth(3), titles.horizontalAdvance(QStringLiteral("status")) + 4);
    EXPECT_EQ(grid.font().pixelSize(), 11);
}

TEST(JobTableTest, DirectWindowTableHasNoFieldsUntilALoadDefinesThem) {
    TfrmMain window;
    TFDMemTable& table = *window.FDMemTable1;
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.FieldDefs().Count(), 0);
    EXPECT_EQ(table.Fields().Count(), 0);
    EXPECT_FALSE(table.CheckRequired());
    // The window's views show its own table, so a loaded search is visible.
    ASSERT_NE(window.DBGrid1->DataSource(), nullptr);
    EXPECT_EQ(window.DBGrid1->DataSource()->DataSet(), &table);
    EXPECT_EQ(window.DBNavigator1->DataSource(), window.DBGrid1->DataSource());

    // Does by hand what a load does: defines a column, then creates the data set, which makes the
    // field and opens the table.
    table.FieldDefs().Add(QStringLiteral("JSONString"), ftWideString, 255);
    table.CreateDataSet();
    ASSERT_EQ(table.Fields().Count(), 1);
    // Nobody set a display width, so the field takes its size.
    EXPECT_EQ(table.Fields()[0]->DisplayWidth(), 255);
    table.Close();
    // Fields made on opening go when the table closes, so the next load can bring others. The job
    // table's four fields outlast a close.
    EXPECT_EQ(table.Fields().Count(), 0);
}

}  // namespace
