// The whole text of a grid cell on demand, in the main window after a
// search: the tooltip of a cell its column cuts off, and Ctrl+C.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>

#include "platform/data/FDMemTable.h"
#include "tests/forms/WindowDriver.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedServer.h"

namespace {

// 160 characters, markup among them that must show as written.
const QString kLongMessage = QStringLiteral(
    "Sua encomenda <b>123456</b> chegou à agência e aguarda retirada até sexta-"
    "feira; leve um documento com foto e o código de rastreio que enviamos ao seu "
    "telefone.");

// What the operator reads in the tooltip after resting the mouse on a cell;
// empty when none comes up.
QString TooltipAt(TDBGrid* grid, const QModelIndex& index) {
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    const QPoint pos = grid->visualRect(index).center();
    QHelpEvent event(QEvent::ToolTip, pos, grid->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(grid->viewport(), &event);
    return QToolTip::isVisible() ? QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText()
                                 : QString();
}

class GridText : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(kLongMessage.size(), 160);
        const QString job = QStringLiteral(R"({"rs":[{"idjob":"1","telefone":"5511",)"
                                           R"("mensagem":"%1","status":"E"}]})")
                                .arg(kLongMessage);
        server.Enqueue(
            ScriptedServer::Response(200, "OK", job.toUtf8(), {"Content-Type: application/json"}));
        window.Search(QStringLiteral("5511"));
        ASSERT_TRUE(window.errors.isEmpty());
        ASSERT_EQ(window.Cells(), (Grid{{"1", "5511", kLongMessage, "E"}}));
    }
    void TearDown() override { QToolTip::hideText(); }

    QModelIndex Cell(int column) const { return grid->model()->index(0, column); }

    ScriptedServer server;
    SearchWindow window{server.Host()};
    TDBGrid* grid = window.form->DBGrid1;
};

TEST_F(GridText, ACellCutOffByItsColumnShowsItsWholeTextAsTooltip) {
    EXPECT_EQ(TooltipAt(grid, Cell(0)), QString()) << "a text that fits needs none";
    EXPECT_EQ(TooltipAt(grid, Cell(2)), kLongMessage);

    // At the edge: the text, laid out on one line, keeps 2 pixels from
    // either border of its cell.
    const int gap = grid->columnWidth(2) - grid->visualRect(Cell(2)).width();
    const int text = QFontMetrics(grid->font()).size(Qt::TextSingleLine, kLongMessage).width();
    const int fits = text + 4 + gap;
    grid->setColumnWidth(2, fits);
    EXPECT_EQ(TooltipAt(grid, Cell(2)), QString());
    grid->setColumnWidth(2, fits - 1);
    EXPECT_EQ(TooltipAt(grid, Cell(2)), kLongMessage);
}

TEST_F(GridText, CtrlCCopiesTheCurrentCellsWholeTextWithoutEditing) {
    QApplication::clipboard()->clear();
    grid->setFocus();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(Cell(2)).center());
    ASSERT_EQ(grid->currentIndex(), Cell(2));

    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), kLongMessage);
    EXPECT_EQ(window.form->FDMemTable1->State(), dsBrowse);
    EXPECT_EQ(QApplication::focusWidget(), grid) << "no cell editor opened";
}

}  // namespace
