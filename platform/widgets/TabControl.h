// A tab strip with one display area: the controls placed on it belong to the
// control itself, not to a tab, so they show whichever tab is selected.
#pragma once

#include <QWidget>

class QTabBar;

class TTabControl : public QWidget {
    Q_OBJECT

  public:
    explicit TTabControl(QWidget* parent = nullptr);

    QTabBar* Tabs() const { return tabs_; }
    // The display area below the tabs, in this control's coordinates.
    QRect DisplayRect() const;

    // The navigator keeps its place at (16, 32); the grid is docked to the
    // bottom of the display area, full width, with its own height.
    void PlaceNavigator(QWidget* navigator);
    void PlaceGrid(QWidget* grid);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void Relayout();

    QTabBar* tabs_;
    QWidget* grid_ = nullptr;
};
