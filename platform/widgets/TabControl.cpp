/*
 * Keeps a tab strip along the top and paints one frame below it. DisplayRect derives that area
 * from the strip's size hint, and both the painting and Relayout build on it. Relayout runs on a
 * resize and when a grid is placed; it moves the strip and the grid but not the navigator.
 */
#include "platform/widgets/TabControl.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

#include "platform/widgets/TabStrip.h"

namespace {
// Inner margin of the display area, as the classic tab control draws it.
constexpr int kDisplayMargin = 4;
}  // namespace

TTabControl::TTabControl(QWidget* parent)
    : QWidget(parent), tabs_(new TTabStrip(QStringLiteral("Abas"), this)) {
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
}

QRect TTabControl::DisplayRect() const {
    const int top = tabs_->sizeHint().height();
    return QRect(0, top, width(), height() - top);
}

void TTabControl::PlaceNavigator(QWidget* navigator) {
    // setParent hides a widget, hence the show at the end.
    navigator->setParent(this);
    navigator->move(16, 32);
    navigator->show();
}

void TTabControl::PlaceGrid(QWidget* grid) {
    grid->setParent(this);
    grid_ = grid;
    Relayout();
    grid->show();
}

void TTabControl::Relayout() {
    tabs_->setGeometry(kDisplayMargin / 2, 0, width() - kDisplayMargin, tabs_->sizeHint().height());
    if (grid_) {
        const QRect area = DisplayRect().adjusted(kDisplayMargin, kDisplayMargin, -kDisplayMargin,
                                                  -kDisplayMargin);
        // The grid's own height is read here, so it must be set before. In a 300 by 200 control
        // with a 24 pixel strip, area spans y 28 to 195, and a grid 80 high starts at 196 - 80 =
        // 116.
        const int height = grid_->height();
        grid_->setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
    }
}

void TTabControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void TTabControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = DisplayRect();
    frame.tabBarSize = tabs_->sizeHint();
    frame.shape = QTabBar::RoundedNorth;
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}
