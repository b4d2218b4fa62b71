/*
 * Checks the geometry, captions, focus order and key handling of the two search windows by
 * building the forms and reading their public widgets. One template holds the expectations common
 * to both, partly computed from the client size, and each layout test adds a figure for its own
 * window. The tests on focus and keys first show and activate the form, because keyboard focus
 * depends on the active window; the layout tests read a form that was not shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "forms/Pesquisar.h"
#include "forms/main.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DBNavigator.h"
#include "platform/widgets/TabControl.h"
#include "tests/support/QtPrinters.h"

namespace {

// A failed ASSERT returns from this helper alone: the failure is recorded, but the calling test
// carries on.
void ShowAndActivate(QWidget& w) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Both windows share one layout at different client sizes.
template <class TForm>
void ExpectSearchLayout(TForm& form, QSize clientSize, const char* caption) {
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8(caption));
    EXPECT_EQ(form.size(), clientSize);
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_EQ(form.pnPesquisar->geometry(), QRect(0, 0, clientSize.width(), 97));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Telefone:"));
    EXPECT_EQ(form.Label1->pos(), QPoint(48, 16));
    EXPECT_EQ(form.edTelefone->geometry(), QRect(48, 32, 208, 21));
    EXPECT_TRUE(form.edTelefone->text().isEmpty());
    EXPECT_EQ(form.btPesquisar->geometry(), QRect(584, 37, 75, 25));
    EXPECT_EQ(form.btPesquisar->text(), QStringLiteral("Pesquisar"));
    // The tabs take what the 97 pixel panel leaves: 341 - 97 = 244 in the search window.
    EXPECT_EQ(form.TabControl1->geometry(),
              QRect(0, 97, clientSize.width(), clientSize.height() - 97));
    QTabBar* tabs = form.TabControl1->Tabs();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Navegação"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Detalhes"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(form.DBNavigator1->geometry(), QRect(16, 32, 240, 25));
    const QRect grid = form.DBGrid1->geometry();
    EXPECT_EQ(grid.height(), 173);
    EXPECT_EQ(grid.left(), 4);
    EXPECT_EQ(grid.width(), clientSize.width() - 8);
    // QRect::bottom() is top + height - 1. In the search window that is 67 + 173 - 1 = 239, which
    // equals 244 - 5.
    EXPECT_EQ(grid.bottom(), form.TabControl1->height() - 5)
        << "docked to the display area's bottom";
}

TEST(Layout, SearchWindow) {
    TfrmPesquisar form;
    ExpectSearchLayout(form, QSize(715, 341), "Modelo de Pesquisa");
    EXPECT_EQ(form.DBGrid1->geometry(), QRect(4, 67, 707, 173));
}

TEST(Layout, DirectSearchWindow) {
    TfrmMain form;
    ExpectSearchLayout(form, QSize(677, 337), "Programa Exemplo de Envio de SMS por REST");
    EXPECT_EQ(form.DBGrid1->geometry().width(), 669);
}

TEST(Layout, FocusStartsOnTheButtonAndTabReachesThePhoneField) {
    TfrmPesquisar form;
    ShowAndActivate(form);
    EXPECT_EQ(QApplication::focusWidget(), form.btPesquisar);
    // The key goes to whichever widget holds the focus, so the step starts from the button checked
    // above.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.edTelefone);
}

TEST(Layout, EnterInThePhoneFieldAndTabChangesDoNothingElse) {
    TfrmPesquisar form;
    ShowAndActivate(form);
    int clicks = 0;
    QObject::connect(form.btPesquisar, &QPushButton::clicked, [&] { ++clicks; });
    form.edTelefone->setFocus();
    QTest::keyClicks(form.edTelefone, QStringLiteral("1199"));
    QTest::keyClick(form.edTelefone, Qt::Key_Return);
    QTest::keyClick(form.edTelefone, Qt::Key_Enter);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(form.edTelefone->text(), QStringLiteral("1199"));

    // Taken while the first tab is current, to show that changing tabs neither moves nor hides the
    // two controls.
    const QRect navigator = form.DBNavigator1->geometry();
    const QRect grid = form.DBGrid1->geometry();
    form.TabControl1->Tabs()->setCurrentIndex(1);
    EXPECT_TRUE(form.DBNavigator1->isVisible());
    EXPECT_TRUE(form.DBGrid1->isVisible());
    EXPECT_EQ(form.DBNavigator1->geometry(), navigator);
    EXPECT_EQ(form.DBGrid1->geometry(), grid);
}

}  // namespace
