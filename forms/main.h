// The direct search window: the same lookup through the product's own request
// helper. Created hidden at start-up and never shown.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TDBGrid;
class TDBNavigator;
class TFDMemTable;
class TTabControl;

class TfrmMain : public QWidget {
    Q_OBJECT

  public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    QFrame* pnPesquisar;
    QLabel* Label1;
    QLineEdit* edTelefone;
    QPushButton* btPesquisar;
    TTabControl* TabControl1;
    // Linked to no data source: the window's table has no view.
    TDBNavigator* DBNavigator1;
    TDBGrid* DBGrid1;

    // Closed and without fields until a load defines them.
    TFDMemTable* FDMemTable1;
};
