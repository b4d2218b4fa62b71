// The tab control's one display area: what is placed on it keeps its place
// whichever tab is selected, and the grid stays docked to the bottom of the
// area whatever size the control takes.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTest>

#include "platform/widgets/TabControl.h"
#include "tests/support/QtPrinters.h"

namespace {

TEST(TabControl, NavigatorKeepsItsPlaceAndTheGridFollowsTheBottomOfTheArea) {
    TTabControl control;
    control.Tabs()->addTab(QStringLiteral("One"));
    control.Tabs()->addTab(QStringLiteral("Two"));
    control.resize(400, 300);
    auto* navigator = new QWidget;
    navigator->resize(240, 25);
    control.PlaceNavigator(navigator);
    auto* grid = new QWidget;
    grid->resize(10, 100);
    control.PlaceGrid(grid);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));

    const int top = control.Tabs()->sizeHint().height();
    EXPECT_EQ(control.DisplayRect(), QRect(0, top, 400, 300 - top));
    EXPECT_EQ(navigator->parentWidget(), &control);
    EXPECT_EQ(navigator->geometry(), QRect(16, 32, 240, 25));
    // Inside the area's 4-pixel margin, full width, with its own height.
    EXPECT_EQ(grid->geometry(), QRect(4, 300 - 4 - 100, 400 - 8, 100));

    control.resize(500, 250);
    EXPECT_EQ(navigator->geometry(), QRect(16, 32, 240, 25));
    EXPECT_EQ(grid->geometry(), QRect(4, 250 - 4 - 100, 500 - 8, 100));

    control.Tabs()->setCurrentIndex(1);
    EXPECT_TRUE(navigator->isVisible());
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(navigator->geometry(), QRect(16, 32, 240, 25));
    EXPECT_EQ(grid->geometry(), QRect(4, 250 - 4 - 100, 500 - 8, 100));
}

}  // namespace
