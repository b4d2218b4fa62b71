// The layout both search windows share: a panel with the phone field and the
// button on top, and below it a tab control holding a navigator and a grid.
#pragma once

#include <QSize>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TTabControl;

struct SearchLayout {
    QFrame* pnPesquisar = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edTelefone = nullptr;
    QPushButton* btPesquisar = nullptr;
    TTabControl* TabControl1 = nullptr;
};

// Builds the controls on window, sized for the given client area at 96 dpi,
// with the window font, the tab order (button, then phone field) and the
// button holding the focus when the window first becomes active.
SearchLayout BuildSearchLayout(QWidget* window, QSize clientSize);

// Docks the data views on the tab control: the navigator at (16, 32) with its
// stored size, the grid at the bottom of the display area with its height.
void PlaceDataViews(const SearchLayout& layout, QWidget* navigator, QSize navigatorSize,
                    QWidget* grid, int gridHeight);

// Tahoma, 11 pixels high (8 points at 96 dpi), or the toolkit's fallback.
void ApplyWindowFont(QWidget* widget);
