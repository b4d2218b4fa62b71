// The job search window, the product's main window: a phone number in,
// the service's jobs for it out, in an editable grid.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TDataSource;
class TDBGrid;
class TDBNavigator;
class TFDMemTable;
class TRESTClient;
class TRESTRequest;
class TRESTResponse;
class TRESTResponseDataSetAdapter;
class TTabControl;
class TWideStringField;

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
    TDBNavigator* DBNavigator1;
    TDBGrid* DBGrid1;

    // The job table and its binding to the grid and the navigator. The table
    // starts closed and empty.
    TFDMemTable* FDMemTable1;
    TWideStringField* FDMemTable1idjob;
    TWideStringField* FDMemTable1telefone;
    TWideStringField* FDMemTable1mensagem;
    TWideStringField* FDMemTable1status;
    TDataSource* DataSource1;

    // The request chain: the client holds the service address and the
    // cookies, the request the phone parameter, the response the last reply,
    // and the adapter loads that reply into the job table.
    TRESTClient* RESTClient1;
    TRESTRequest* RESTRequest1;
    TRESTResponse* RESTResponse1;
    TRESTResponseDataSetAdapter* RESTResponseDataSetAdapter1;

    // The search: the phone text as typed goes into the request, the request
    // runs (its reply reloads the job table), and the table is opened.
    void btPesquisarClick(QObject* sender);
};
