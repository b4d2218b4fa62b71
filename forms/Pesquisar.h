// The job search window, the product's main window: a phone number in,
// the service's jobs for it out, in an editable grid.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TTabControl;

class TfrmPesquisar : public QWidget {
    Q_OBJECT

  public:
    explicit TfrmPesquisar(QWidget* parent = nullptr);
    ~TfrmPesquisar() override;

    QFrame* pnPesquisar;
    QLabel* Label1;
    QPushButton* btPesquisar;
    QLineEdit* edTelefone;
    TTabControl* TabControl1;
    QWidget* DBNavigator1;
    QWidget* DBGrid1;
};
