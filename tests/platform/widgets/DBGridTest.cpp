// The grid driven as the operator drives it: keys and clicks through QtTest
// on the real widget, the table checked afterwards.
#include <QHeaderView>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleFactory>

#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DBGridModel.h"
#include "tests/platform/widgets/ViewFixture.h"
#include "tests/support/ModalBox.h"

namespace {

class DBGridTest : public ViewFixture {
  public:
    void SetUp() override {
        ViewFixture::SetUp();
        grid = new TDBGrid;
        grid->SetDataSource(&source);
        tester = std::make_unique<QAbstractItemModelTester>(
            grid->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        Show(grid);
    }

    void TearDown() override {
        tester.reset();
        ViewFixture::TearDown();
    }

    QAbstractItemModel* Model() const { return grid->model(); }
    QModelIndex Cell(int row, int column) const { return Model()->index(row, column); }

    void ClickCell(int row, int column) {
        const QRect rect = grid->visualRect(Cell(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
        QTest::keyClick(target, key, modifiers);
    }

    // Key by key into whatever has the focus, as typing goes: the first key
    // may open an editor that takes the rest.
    void Type(const QString& text) {
        for (const QChar c : text) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
            QTest::keyClicks(target, QString(c));
        }
    }

    QLineEdit* Editor() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }

    QString Text(int row, int column) const { return Model()->data(Cell(row, column)).toString(); }

    TDBGrid* grid = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(DBGridTest, ClosedTableShowsOneBlankColumnAndOpenOneColumnPerField) {
    EXPECT_EQ(Model()->columnCount(), 1);
    EXPECT_EQ(Model()->rowCount(), 0);
    EXPECT_EQ(Model()->headerData(0, Qt::Horizontal).toString(), "");

    // Storage holding a column no field shows: still the four fields.
    table.FieldDefs().Add(QStringLiteral("extra"), ftWideString, 255);
    for (const char* name : {"status", "idjob", "mensagem", "telefone"}) {
        table.FieldDefs().Add(QString::fromLatin1(name), ftWideString, 255);
    }
    table.Open();
    ASSERT_EQ(Model()->columnCount(), 4);
    QStringList titles;
    for (int c = 0; c < 4; ++c) {
        titles << Model()->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(titles, QStringList({"idjob", "telefone", "mensagem", "status"}));
    EXPECT_EQ(Model()->rowCount(), 0);

    LoadIds({"1", "2"});
    EXPECT_EQ(Text(1, 2), "msg2");
    table.Close();
    EXPECT_EQ(Model()->columnCount(), 1);
    EXPECT_EQ(Model()->rowCount(), 0);
}

TEST_F(DBGridTest, ColumnWidthsFollowTheDisplayWidthRule) {
    table.Open();
    const QFontMetrics cells(grid->font());
    const QFontMetrics titles(grid->horizontalHeader()->font());
    const int digit = cells.horizontalAdvance(QLatin1Char('0'));
    // idjob: ten digits are wider than its title.
    ASSERT_GT(10 * digit, titles.horizontalAdvance(QStringLiteral("idjob")));
    EXPECT_EQ(grid->columnWidth(0), 10 * digit + 4);
    EXPECT_EQ(grid->columnWidth(2), 60 * digit + 4);
    // status: one digit; the title decides.
    EXPECT_EQ(grid->columnWidth(3), titles.horizontalAdvance(QStringLiteral("status")) + 4);

    // Columns can be resized; a refresh keeps the operator's width.
    EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    grid->setColumnWidth(1, 33);
    table.Refresh();
    EXPECT_EQ(grid->columnWidth(1), 33);

    // A change of the fields' display takes every column back to the rule,
    // the operator's too, and the changed field to its new width; status,
    // the narrowest, is the width the header gives new columns.
    const int telefone = grid->ColumnField(1)->DisplayWidth() * digit + 4;
    const int status = titles.horizontalAdvance(QStringLiteral("status")) + 4;
    ASSERT_LT(status, std::min(telefone, 10 * digit + 4));
    for (const int mensagem : {50, 40}) {
        grid->setColumnWidth(3, 33);
        grid->ColumnField(2)->SetDisplayWidth(mensagem);
        EXPECT_EQ(grid->columnWidth(0), 10 * digit + 4);
        EXPECT_EQ(grid->columnWidth(1), telefone);
        EXPECT_EQ(grid->columnWidth(2), mensagem * digit + 4);
        EXPECT_EQ(grid->columnWidth(3), status);
    }

    // Another font measures anew, at once and on the next opening alike.
    QFont bigger = grid->font();
    bigger.setPointSizeF(bigger.pointSizeF() * 2);
    grid->setFont(bigger);
    const int wide = QFontMetrics(bigger).horizontalAdvance(QLatin1Char('0'));
    ASSERT_GT(wide, digit);
    EXPECT_EQ(grid->columnWidth(0), 10 * wide + 4);
    table.Close();
    table.Open();
    EXPECT_EQ(grid->columnWidth(0), 10 * wide + 4);
    EXPECT_EQ(grid->columnWidth(2), 40 * wide + 4);
}

// Many columns of mixed display widths and titles: each takes the rule, and
// none is resized while the title header repaints, where a resize works out
// its section's place from every section before it (n^2 for n columns).
TEST_F(DBGridTest, ManyColumnsTakeTheWidthRuleInOnePass) {
    const QString titles[] = {QStringLiteral("s"),
                              QStringLiteral("status"),
                              QStringLiteral("a title wider than twenty digits"),
                              QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"),
                              QString::fromUtf8("\xF0\x9F\x98\x80 emoji"),
                              QString()};
    const int displayWidths[] = {1, 4, 20, 0, 255};
    constexpr int kExtra = 1500;
    for (int i = 0; i < kExtra; ++i) {
        auto field = std::make_unique<TWideStringField>();
        field->SetFieldName(QStringLiteral("f%1").arg(i));
        field->SetDisplayLabel(titles[i % std::size(titles)]);
        field->SetSize(255);
        field->SetDisplayWidth(displayWidths[i % std::size(displayWidths)]);
        table.AddField(std::move(field));
    }
    QHeaderView* header = grid->horizontalHeader();
    int resized = 0;
    int resizedLive = 0;
    const QObject counting;  // ends the counting before the counters go
    QObject::connect(header, &QHeaderView::sectionResized, &counting, [&] {
        ++resized;
        resizedLive += header->updatesEnabled() ? 1 : 0;
    });
    table.Open();
    ASSERT_EQ(Model()->columnCount(), 4 + kExtra);
    EXPECT_GT(resized, 0);
    EXPECT_EQ(resizedLive, 0);
    EXPECT_TRUE(header->updatesEnabled());

    const int digit = QFontMetrics(grid->font()).horizontalAdvance(QLatin1Char('0'));
    const QFontMetrics titleMetrics(header->font());
    for (int column = 4; column < 4 + kExtra; ++column) {
        const TField* field = grid->ColumnField(column);
        const int expected = std::max(field->DisplayWidth() * digit + 4,
                                      titleMetrics.horizontalAdvance(field->DisplayLabel()) + 4);
        ASSERT_EQ(grid->columnWidth(column), expected) << "column " << column;
    }

    // A refresh keeps the operator's widths the same way.
    grid->setColumnWidth(1000, 33);
    resizedLive = 0;
    table.Refresh();
    EXPECT_EQ(grid->columnWidth(1000), 33);
    EXPECT_EQ(resizedLive, 0);
}

TEST_F(DBGridTest, TypingEditsTheRowAndMovingAwayPostsIt) {
    LoadIds({"1", "2", "3"});
    grid->setFocus();
    ClickCell(1, 2);
    EXPECT_EQ(table.RecNo(), 2);
    Type(QStringLiteral("novo"));
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_EQ(grid->IndicatorState(1), dsEdit);
    EXPECT_EQ(grid->IndicatorState(0), dsInactive);
    Key(Qt::Key_Down);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.RecNo(), 3);
    EXPECT_EQ(Text(1, 2), "novo");
    EXPECT_EQ(grid->currentIndex(), Cell(2, 2));

    // F2 opens the editor on the current text and starts the edit.
    Key(Qt::Key_F2);
    EXPECT_EQ(table.State(), dsEdit);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "msg3");
}

TEST_F(DBGridTest, EscDiscardsTheTypingThenTheEdit) {
    LoadIds({"1", "2"});
    grid->setFocus();
    Type(QStringLiteral("zz"));
    ASSERT_EQ(table.State(), dsEdit);
    Key(Qt::Key_Escape);
    EXPECT_EQ(Editor(), nullptr) << "the editor is closed";
    EXPECT_EQ(table.State(), dsEdit) << "the first Esc drops only the typing";
    EXPECT_EQ(Text(0, 0), "1");
    Key(Qt::Key_Escape);
    EXPECT_EQ(table.State(), dsBrowse);

    // A field written (by moving to the next cell), then Esc: the whole
    // record's changes go.
    Type(QStringLiteral("x"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(Text(0, 0), "x");
    Key(Qt::Key_Escape);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(Text(0, 0), "1");
    EXPECT_EQ(Ids(), QStringList({"1", "2"}));
}

TEST_F(DBGridTest, AReloadDiscardsAnEditInProgress) {
    LoadIds({"1", "2"});
    grid->setFocus();
    Type(QStringLiteral("typed"));
    ASSERT_NE(Editor(), nullptr);
    LoadIds({"7", "8", "9"});
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(Ids(), QStringList({"7", "8", "9"}));
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(DBGridTest, NewRowsFromInsertDownAndTabAndUntouchedOnesAreDropped) {
    LoadIds({"1", "2"});
    grid->setFocus();
    ClickCell(1, 0);

    // Insert starts a new row at the current position; leaving it untouched
    // drops it.
    Key(Qt::Key_Insert);
    EXPECT_EQ(table.State(), dsInsert);
    EXPECT_EQ(Ids(), QStringList({"1", "", "2"}));
    EXPECT_EQ(grid->IndicatorState(1), dsInsert);
    Key(Qt::Key_Up);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(Ids(), QStringList({"1", "2"}));
    EXPECT_EQ(table.RecNo(), 1);

    // Down past the last row appends one, and only one while it is untouched.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(table.State(), dsInsert);
    Key(Qt::Key_Down);
    EXPECT_EQ(Ids(), QStringList({"1", "2", ""}));
    Type(QStringLiteral("3"));
    Key(Qt::Key_Down);  // posts 3 and appends the next
    EXPECT_EQ(Ids(), QStringList({"1", "2", "3", ""}));

    // Focus going to another control drops the untouched row.
    other->setFocus();
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(Ids(), QStringList({"1", "2", "3"}));
    EXPECT_EQ(table.RecordCount(), 3);

    // Tab past the last cell appends a row, editing its first cell next.
    grid->setFocus();
    ClickCell(2, 3);
    Type(QStringLiteral("T"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(table.State(), dsInsert);
    EXPECT_EQ(Ids(), QStringList({"1", "2", "3", ""}));
    EXPECT_EQ(grid->currentIndex(), Cell(3, 0));
    EXPECT_EQ(table.Fields()[3]->AsString(), "") << "the new row, not the old one";
    Type(QStringLiteral("4"));
    other->setFocus();  // a typed new row is not dropped
    EXPECT_EQ(table.State(), dsInsert);
    table.Post();
    EXPECT_EQ(Ids(), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(table.DisplayText(2, *table.Fields()[3]), "T");
}

TEST_F(DBGridTest, ARowThatCannotBePostedKeepsTheCursorAndReportsWhy) {
    table.SetCheckRequired(true);
    table.Fields()[3]->SetRequired(true);
    LoadIds({"1", "2"});
    grid->setFocus();
    ClickCell(1, 0);
    Key(Qt::Key_Down);
    Type(QStringLiteral("3"));
    Key(Qt::Key_Up);
    expectedErrors = QStringList({"FDMemTable1: Field 'status' must have a value."});
    EXPECT_EQ(errors, expectedErrors);
    EXPECT_EQ(table.State(), dsInsert);
    EXPECT_EQ(grid->currentIndex().row(), 2) << "the grid stays on the row that failed";
    EXPECT_EQ(table.Fields()[0]->AsString(), "3");
}

TEST_F(DBGridTest, DownOnAnEmptyOpenGridAppends) {
    table.Open();
    grid->setFocus();
    Key(Qt::Key_Down);
    EXPECT_EQ(table.State(), dsInsert);
    EXPECT_EQ(Model()->rowCount(), 1);
}

TEST_F(DBGridTest, TheEditorTakesAtMostTheFieldSize) {
    LoadIds({"1"});
    grid->setFocus();
    ClickCell(0, 2);
    Key(Qt::Key_F2);
    ASSERT_NE(Editor(), nullptr);
    Editor()->selectAll();
    Type(QString(300, QLatin1Char('m')));
    EXPECT_EQ(Editor()->text().size(), 255);
    table.Post();  // collects the editor's text first
    EXPECT_EQ(Text(0, 2), QString(255, QLatin1Char('m')));
    EXPECT_EQ(Editor(), nullptr);

    // A character whose two units would end past the size stays out whole:
    // one key types U+1F600.
    Key(Qt::Key_F2);
    ASSERT_NE(Editor(), nullptr);
    Editor()->selectAll();
    Type(QString(254, QLatin1Char('m')));
    QTest::sendKeyEvent(QTest::Click, Editor(), Qt::Key_unknown,
                        QString::fromUtf8("\xF0\x9F\x98\x80"), Qt::NoModifier);
    table.Post();
    EXPECT_EQ(Text(0, 2), QString(254, QLatin1Char('m')));
}

TEST_F(DBGridTest, CtrlDeleteAsksAndOnlyOkDeletes) {
    LoadIds({"1", "2", "3"});
    grid->setFocus();
    ClickCell(1, 0);
    confirmAnswer = false;
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(confirmTexts, QStringList({"Delete record?"}));
    EXPECT_EQ(Ids(), QStringList({"1", "2", "3"}));

    confirmAnswer = true;
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Ids(), QStringList({"1", "3"}));
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(grid->currentIndex().row(), 1);

    // Typed into another control of the window, it deletes nothing.
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(confirmTexts.size(), 2);
    EXPECT_EQ(Ids(), QStringList({"1", "3"}));
}

TEST_F(DBGridTest, TheRealConfirmationBoxDeletesOnOk) {
    SetConfirmHook({});
    LoadIds({"1", "2"});
    grid->setFocus();
    QString title;
    QString text;
    AnswerModalBox([&] { Key(Qt::Key_Delete, Qt::ControlModifier); },
                   [&](QMessageBox& box) {
                       title = box.windowTitle();
                       text = box.text();
                       EXPECT_NE(box.button(QMessageBox::Cancel), nullptr);
                       box.button(QMessageBox::Ok)->click();
                   });
    EXPECT_EQ(text, "Delete record?");
    EXPECT_EQ(title, "Confirm");
    EXPECT_EQ(Ids(), QStringList({"2"}));
}

TEST_F(DBGridTest, ClicksMoveTheRecordAndTitleClicksDoNothing) {
    LoadIds({"1", "2", "3"});
    grid->setFocus();
    ClickCell(2, 1);
    EXPECT_EQ(table.RecNo(), 3);
    EXPECT_EQ(table.Fields()[0]->AsString(), "3");

    const QPoint title(grid->horizontalHeader()->sectionViewportPosition(0) + 5, 5);
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(grid->currentIndex(), Cell(2, 1));
    EXPECT_EQ(table.RecNo(), 3);
    EXPECT_EQ(grid->selectionModel()->selectedIndexes(), QModelIndexList({Cell(2, 1)}));

    // A double click edits the cell under the mouse.
    const QRect cell = grid->visualRect(Cell(0, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_EQ(table.State(), dsEdit);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "msg1");
}

TEST_F(DBGridTest, CodeMovingTheTableMovesTheGrid) {
    LoadIds({"1", "2", "3"});
    table.Last();
    EXPECT_EQ(grid->currentIndex().row(), 2);
    table.Prior();
    EXPECT_EQ(grid->currentIndex().row(), 1);
    table.Append();
    EXPECT_EQ(grid->currentIndex().row(), 3);
    table.Cancel();
    EXPECT_EQ(grid->currentIndex().row(), 1);
}

// Whether the indicator drew a mark in a row: some pixel much darker than
// the header's own shading.
bool IndicatorMarked(TDBGrid& grid, int row) {
    QHeaderView* indicator = grid.verticalHeader();
    const QImage image = indicator->viewport()->grab().toImage();
    const int top = indicator->sectionViewportPosition(row);
    for (int y = top + 2; y < top + indicator->sectionSize(row) - 2; ++y) {
        for (int x = 2; x < image.width() - 2; ++x) {
            if (qGray(image.pixel(x, y)) < 100) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(DBGridTest, TheIndicatorMarksOnlyTheCurrentRow) {
    LoadIds({"1", "2", "3"});
    table.Next();
    for (const TDataSetState state : {dsBrowse, dsEdit}) {
        SCOPED_TRACE(state);
        if (state == dsEdit) {
            table.Edit();
        }
        EXPECT_EQ(grid->IndicatorState(1), state);
        EXPECT_TRUE(IndicatorMarked(*grid, 1));
        EXPECT_FALSE(IndicatorMarked(*grid, 0));
        EXPECT_FALSE(IndicatorMarked(*grid, 2));
    }
    table.Append();
    EXPECT_EQ(grid->IndicatorState(3), dsInsert);
    EXPECT_TRUE(IndicatorMarked(*grid, 3));
    EXPECT_FALSE(IndicatorMarked(*grid, 1));
}

TEST_F(DBGridTest, TheCurrentCellIsHighlightedOnlyWhileTheGridHasTheFocus) {
    LoadIds({"1", "2"});
    const auto background = [&] {
        const QRect cell = grid->visualRect(grid->currentIndex());
        return grid->viewport()->grab().toImage().pixelColor(cell.right() - 3, cell.center().y());
    };
    grid->setFocus();
    const QColor focused = background();
    other->setFocus();
    const QColor unfocused = background();
    EXPECT_NE(focused, unfocused);
    EXPECT_EQ(unfocused, grid->palette().color(QPalette::Base));
}

// The grid's own pen is Qt::NoPen and it fills its lines itself
// (PaintGridLines, tested on its own): where the table view would draw them.
TEST_F(DBGridTest, TheGridDrawsItsLinesWhereTheTableViewWould) {
    LoadIds({"1", "2", "3"});
    grid->horizontalScrollBar()->setValue(3);
    const auto paint = [&](Qt::PenStyle pen) {
        grid->setGridStyle(pen);
        QImage image(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        grid->viewport()->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image;
    };
    const QImage own = paint(Qt::NoPen);
    const QImage view = paint(Qt::SolidLine);
    grid->setGridStyle(Qt::NoPen);
    EXPECT_TRUE(own == view);
}

// Under Qt's Fusion style the grid skips the style for plain cells; a proxy
// of the same style is asked for every cell, so both must look the same. A
// style that does draw plain cells still gets to.
TEST_F(DBGridTest, PlainCellsLookAsTheStyleWouldDrawThem) {
    class PaintedCellsStyle : public QProxyStyle {
      public:
        PaintedCellsStyle() : QProxyStyle(QStringLiteral("fusion")) {}
        void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const override {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            if (element == PE_PanelItemViewItem && paint) {
                painter->fillRect(option->rect, Qt::red);
            }
        }
        bool paint = false;
    };
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    grid->setStyle(fusion.get());
    LoadIds({"1", "2", "3"});
    table.Next();
    grid->setFocus();
    // The cells alone: the proxy's scroll bars may take another size.
    const auto pixels = [&] {
        const QRect cells = grid->visualRect(Cell(0, 0)).united(grid->visualRect(Cell(2, 3)));
        return grid->viewport()->grab(cells).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QImage bare = pixels();
    PaintedCellsStyle proxy;
    grid->setStyle(&proxy);
    EXPECT_TRUE(pixels() == bare);
    proxy.paint = true;
    const QRect plain = grid->visualRect(Cell(2, 0));
    EXPECT_EQ(grid->viewport()->grab().toImage().pixelColor(plain.right() - 1, plain.top() + 1),
              QColor(Qt::red));
    grid->setStyle(nullptr);
}

TEST_F(DBGridTest, ABulkLoadResetsTheModelOnceAfterTheClose) {
    LoadIds({"1"});
    QSignalSpy resets(Model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(Model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(Model(), &QAbstractItemModel::dataChanged);
    QStringList ids;
    for (int i = 0; i < 5000; ++i) {
        ids << QString::number(i);
    }
    LoadIds(ids);
    EXPECT_EQ(resets.count(), 2) << "the close, then the end of the load";
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(Model()->rowCount(), 5000);
    EXPECT_EQ(Text(4999, 0), "4999");
}

TEST_F(DBGridTest, UnboundGridShowsTheBlankColumnAndIgnoresKeys) {
    TDBGrid unbound;
    unbound.show();
    EXPECT_EQ(unbound.model()->columnCount(), 1);
    QTest::keyClick(&unbound, Qt::Key_Insert);
    QTest::keyClick(&unbound, Qt::Key_Down);
    EXPECT_EQ(unbound.model()->rowCount(), 0);
}

}  // namespace
