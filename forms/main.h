// The direct search window: the same lookup through the product's own request
// helper. Created hidden at start-up and never shown.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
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
    QWidget* DBNavigator1;
    QWidget* DBGrid1;
};
