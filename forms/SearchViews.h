// The controls both search windows are made of: a panel with the phone field
// and the button on top, and below it a tab control holding a navigator and a
// grid, both bound through one data source to the job table.
#pragma once

#include <QSize>

#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TDataSource;
class TDBGrid;
class TDBNavigator;
class TFDMemTable;
class TTabControl;

// A window inherits these as its own controls, the way a window built in a
// designer inherits its generated controls, and builds them once with
// SetupViews; everything the windows do differently stays in the window.
struct TSearchViews {
    QFrame* pnPesquisar = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edTelefone = nullptr;
    QPushButton* btPesquisar = nullptr;
    TTabControl* TabControl1 = nullptr;
    TDBNavigator* DBNavigator1 = nullptr;
    TDBGrid* DBGrid1 = nullptr;
    // Closed and empty; what it holds is up to the window's definition.
    TFDMemTable* FDMemTable1 = nullptr;
    // Binds the grid and the navigator to FDMemTable1.
    TDataSource* DataSource1 = nullptr;

    // Gives the closed table its window's definition before anything is bound
    // to it.
    using TTableDefinition = std::function<void(TFDMemTable& table)>;

    // Builds the controls on window, sized for the given client area at 96
    // dpi, with the window font, the tab order (button, phone field, tabs,
    // navigator, grid) and the button holding the focus when the window first
    // becomes active; then the table, defined by defineTable, and the views
    // bound to it.
    void SetupViews(QWidget* window, QSize clientSize, const TTableDefinition& defineTable);
};
