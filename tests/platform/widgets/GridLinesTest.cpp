// A view that fills its lines as rectangles (PaintGridLines) against the
// table view drawing the same lines (any pen but Qt::NoPen) pixel by pixel:
// both must give the same pixels, for whole repaints and for parts of one.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

#include "platform/widgets/GridLines.h"
#include "tests/support/QtPrinters.h"

namespace {

// Draws its solid lines with PaintGridLines while its own pen is Qt::NoPen.
class LinedView : public QTableView {
  protected:
    void paintEvent(QPaintEvent* event) override {
        QTableView::paintEvent(event);
        if (showGrid() && gridStyle() == Qt::NoPen) {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            PaintGridLines(*this, option, event->region(), dirtyRegionOffset());
        }
    }
};

// A style that wants the top and left lines drawn when a header is hidden.
class TopLeftLinesStyle : public QProxyStyle {
  public:
    TopLeftLinesStyle() : QProxyStyle(QStringLiteral("fusion")) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        return hint == SH_Table_AlwaysDrawLeftTopGridLines
                   ? 1
                   : QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// Three rows of four columns, wider together than the view, scrolled a few
// pixels so that the first column starts left of the viewport.
class GridLinesTest : public testing::Test {
  public:
    void SetUp() override {
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 4; ++column) {
                model.setItem(row, column,
                              new QStandardItem(QStringLiteral("r%1c%2").arg(row).arg(column)));
            }
        }
        view.setModel(&model);
        for (int column = 0; column < 4; ++column) {
            view.setColumnWidth(column, 90 + 20 * column);
        }
        view.resize(320, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.horizontalScrollBar()->setValue(3);
    }

    QRect Cell(int row, int column) const { return view.visualRect(model.index(row, column)); }

    QImage Paint(const QRegion& region, Qt::PenStyle pen) {
        view.setGridStyle(pen);
        QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        view.viewport()->render(&image, QPoint(), region, QWidget::DrawWindowBackground);
        return image;
    }

    QStandardItemModel model;
    LinedView view;
};

TEST_F(GridLinesTest, TheSamePixelsAsTheTableViewsOwnLines) {
    TopLeftLinesStyle topLeft;
    for (const bool headers : {true, false}) {
        view.horizontalHeader()->setVisible(headers);
        view.verticalHeader()->setVisible(headers);
        view.setStyle(headers ? nullptr : &topLeft);
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            view.setLayoutDirection(direction);
            const QRect all = view.viewport()->rect();
            const QRect cell = Cell(1, 1);
            const QRect last = Cell(2, 3);
            const QRegion regions[] = {
                all,
                QRegion(cell.adjusted(-5, -3, 7, 4)) + QRect(all.left(), last.top() - 2, 40, 30),
                QRect(last.left() - 3, last.bottom() - 1, last.width() + 20, 20),
            };
            for (std::size_t i = 0; i < std::size(regions); ++i) {
                SCOPED_TRACE(testing::Message() << "headers " << headers << ", direction "
                                                << direction << ", region " << i);
                const QImage own = Paint(regions[i], Qt::NoPen);
                const QImage table = Paint(regions[i], Qt::SolidLine);
                EXPECT_TRUE(own == table);
            }
        }
    }
    view.setStyle(nullptr);
}

// A repaint one pixel high keeps a column's line there; the table view
// leaves the pixel out, its line being of no length.
TEST_F(GridLinesTest, ARepaintOnePixelHighKeepsTheColumnLine) {
    QStyleOptionViewItem option;
    option.initFrom(&view);
    const QColor lineColor = QColor::fromRgba(
        static_cast<QRgb>(view.style()->styleHint(QStyle::SH_Table_GridLineColor, &option, &view)));
    const QRect first = Cell(0, 0);
    const QPoint onLine(first.right() + 1, first.center().y());
    view.setGridStyle(Qt::NoPen);
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    view.viewport()->render(&pixel, QPoint(), QRegion(QRect(onLine, QSize(1, 1))));
    EXPECT_EQ(pixel.pixelColor(0, 0), lineColor);
}

}  // namespace
